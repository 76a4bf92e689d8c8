// The tools step with connections of the test's own: a declined sign-in is silent, and a
// connected CRM is read into the knowledge base with the outcome told.
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useToastStore } from "../../stores/toastStore";
import { useIntegrationSlots } from "../integrations";
import { ConnectToolsStep } from "./steps/ConnectToolsStep";
import { notConnected, type ToolConnections } from "./toolConnections";


// Pages read from a real stand-in; on a loaded machine an answer may take seconds.
configure({ asyncUtilTimeout: 8_000 });
const toastList = () => useToastStore.getState().toasts.map((t) => [t.variant, t.title, t.description]);

function declined(): Error {
  const error = new Error("Sign-in was cancelled.");
  error.name = "OAuthCancelledError";
  return error;
}

beforeEach(() => useToastStore.getState().clear());
afterEach(cleanup);

function renderStep(connections: ToolConnections) {
  render(<ConnectToolsStep accountType="business" connections={connections} next={() => {}} />);
}

const connectButtons = () => screen.getAllByRole("button", { name: "Connect" });

describe("the tools step", () => {
  it("says nothing when the user declines, and names any other failure", async () => {
    const connect = vi.fn<ToolConnections["connect"]>().mockRejectedValueOnce(declined()).mockRejectedValueOnce(new Error("port busy"));
    renderStep({ read: async () => notConnected, connect, importCrm: vi.fn() });
    // The business account sees the CRM first: HubSpot, Google, Outlook.
    fireEvent.click(connectButtons()[1]);
    await waitFor(() => expect(connect).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(connectButtons()[1].hasAttribute("disabled")).toBe(false));
    expect(toastList()).toEqual([]);
    fireEvent.click(connectButtons()[1]);
    await waitFor(() => expect(toastList()).toEqual([["error", "Couldn't connect Google", "port busy"]]));
  });

  it.each([
    [1, [["success", "Brain updated", "Learned 1 fact from HubSpot."]]],
    [0, [["info", "Connected", "There are no records to import from HubSpot yet — new activity arrives automatically."]]],
    [null, []],
  ])("reads a new CRM into the knowledge base (%s facts)", async (facts, told) => {
    let connected = false;
    renderStep({
      read: async () => ({ ...notConnected, hubspot: { connected, label: connected ? "Acme" : null } }),
      connect: async () => {
        connected = true;
        return null;
      },
      importCrm: async () => facts,
    });
    fireEvent.click(connectButtons()[0]);
    await waitFor(() => expect(toastList()).toEqual([["success", "Connected", "HubSpot is linked — Velmor is reading it into your brain."], ...told]));
    expect(screen.getByText("Connected · Acme")).toBeTruthy();
  });

  it("says when the tools' state cannot be read, and reads it again on request", async () => {
    const read = vi
      .fn<ToolConnections["read"]>()
      .mockRejectedValueOnce(new Error("Couldn't read the connection: statement timeout"))
      .mockResolvedValue({ ...notConnected, google: { connected: true, label: "ada@gmail.com" } });
    renderStep({ read, connect: vi.fn(), importCrm: vi.fn() });
    await screen.findByText("Couldn't check your connected tools");
    expect(screen.getByText("Couldn't read the connection: statement timeout")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByText("Connected · ada@gmail.com");
    expect(screen.queryByText("Couldn't check your connected tools")).toBeNull();
  });

  it("offers to learn from the mailbox a connection may read", async () => {
    useIntegrationSlots.setState({ EmailLearningOffer: ({ providerLabel }) => <p>Learn from {providerLabel}?</p> });
    renderStep({ read: async () => notConnected, connect: async () => "Gmail", importCrm: vi.fn() });
    fireEvent.click(connectButtons()[1]);
    await screen.findByText("Learn from Gmail?");
    useIntegrationSlots.setState({ EmailLearningOffer: undefined });
  });

  it("warns when the import fails", async () => {
    renderStep({ read: async () => notConnected, connect: async () => null, importCrm: async () => Promise.reject(new Error("sync already running")) });
    fireEvent.click(connectButtons()[0]);
    await waitFor(() => expect(toastList()).toContainEqual(["warning", "Couldn't import CRM data yet", "sync already running"]));
  });
});

import { useEffect, useState } from "react";
import { useSearchParams } from "react-router";
import { readOfStore } from "../../../lib/read";
import { Badge, ReadView, Tabs, TabsContent, TabsList, TabsTrigger } from "../../../ui";
import { useAccountStore, type Account } from "../accountStore";
import { AccountDetail } from "../components/AccountDetail";
import { EntityList } from "../components/EntityList";

export function RelationshipsPage() {
  const [params, setParams] = useSearchParams();
  const tab = params.get("tab") === "accounts" ? "accounts" : "people";
  const selectTab = (next: string) => {
    const updated = new URLSearchParams(params);
    if (next === "accounts") updated.set("tab", "accounts");
    else updated.delete("tab");
    setParams(updated, { replace: true });
  };

  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-6">
      <header>
        <h1 className="text-2xl font-semibold">Relationships</h1>
        <p className="text-sm text-muted">
          The people you meet with and the accounts you track — built from your meetings, documents, and email.
        </p>
      </header>
      <Tabs value={tab} onValueChange={selectTab}>
        <TabsList>
          <TabsTrigger value="people">People</TabsTrigger>
          <TabsTrigger value="accounts">Accounts</TabsTrigger>
        </TabsList>
        <TabsContent value="people">
          <EntityList
            kind="person"
            searchPlaceholder="Search people by name…"
            emptyTitle="No people yet"
            emptyHint="As you record meetings, Velmor extracts the people it hears — with the facts it learns and a link to every meeting they came up in. They'll show up here automatically."
          />
        </TabsContent>
        <TabsContent value="accounts" className="flex flex-col gap-6">
          <EntityList
            kind="company"
            searchPlaceholder="Search companies by name…"
            emptyTitle="No companies yet"
            emptyHint="As you record meetings, Velmor extracts the companies it hears — with the facts it learns and a link to every meeting they came up in. They'll show up here automatically."
          />
          <TrackedAccounts />
        </TabsContent>
      </Tabs>
    </div>
  );
}

function TrackedAccounts() {
  const accounts = useAccountStore((state) => state.accounts);
  const loaded = useAccountStore((state) => state.loaded);
  const loadError = useAccountStore((state) => state.loadError);
  useEffect(() => {
    void useAccountStore.getState().load();
  }, []);
  // The invitation to track an account shows only for a list that was read and is empty.
  const read = readOfStore(accounts, { loading: !loaded, error: loadError });
  return (
    <ReadView read={read} failureTitle="Couldn't load accounts" retry={() => void useAccountStore.getState().load()}>
      {(list) => <AccountList accounts={list} />}
    </ReadView>
  );
}

function AccountList({ accounts }: { accounts: Account[] }) {
  const [pickedId, setPickedId] = useState<string | null>(null);
  const selected = accounts.find((account) => account.id === pickedId) ?? accounts[0];

  if (accounts.length === 0) {
    return (
      <p className="text-sm text-muted">
        Want to track a customer account with its own notes, durable facts, and carry-forward open questions? Tag a meeting or
        document with an account name (in a meeting → “Add account context”) and it'll appear here.
      </p>
    );
  }
  return (
    <section className="flex flex-col gap-3">
      <div>
        <h2 className="text-lg font-semibold">Accounts you're tracking</h2>
        <p className="text-sm text-muted">
          Customer context that accretes durable facts + open questions across meetings and documents, and surfaces in the
          next meeting you tag with the account.
        </p>
      </div>
      <div className="grid gap-4 md:grid-cols-[14rem_1fr]">
        <ul className="flex flex-col gap-1">
          {accounts.map((account) => {
            const open = account.open_questions.filter((question) => !question.resolved_at).length;
            return (
              <li key={account.id}>
                <button
                  type="button"
                  className={`flex w-full items-center gap-2 rounded-md px-3 py-2 text-left text-sm ${
                    account.id === selected?.id ? "bg-surface-raised font-medium" : "hover:bg-surface-raised"
                  }`}
                  onClick={() => setPickedId(account.id)}
                >
                  {account.name}
                  {open > 0 && <Badge className="ml-auto">{open}</Badge>}
                </button>
              </li>
            );
          })}
        </ul>
        {selected && <AccountDetail account={selected} />}
      </div>
    </section>
  );
}

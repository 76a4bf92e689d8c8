import { lazy, Suspense, useEffect } from "react";
import { useSignOutQuestion } from "../signOutSequence";

const SignOutRecordingDialog = lazy(async () => ({
  default: (await import("../../features/recording")).SignOutRecordingDialog,
}));

/** The main window's place for the question a sign-out asks while a recording runs. */
export function SignOutQuestion() {
  const stage = useSignOutQuestion((state) => state.stage);
  const answer = useSignOutQuestion((state) => state.answer);
  useEffect(() => {
    useSignOutQuestion.setState((state) => ({ hosts: state.hosts + 1 }));
    return () => useSignOutQuestion.setState((state) => ({ hosts: state.hosts - 1 }));
  }, []);
  if (!stage) return null;
  return (
    <Suspense fallback={null}>
      <SignOutRecordingDialog stage={stage} onAnswer={answer} />
    </Suspense>
  );
}

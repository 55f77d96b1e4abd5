// A typed page over qor-shell.js and cef.message, type-checked by ./test
// with tsc: no casts, cef is declared present.
/// <reference path="../../docs/qor-shell.d.ts" />

export function call(plugin: string, action: string, args: object = {}): Promise<string> {
  return qorShell.call(plugin, action, args);
}

export function exePath(): string | undefined {
  return typeof cef === "object" ? cef.message.getExePath() : undefined;
}

export async function pictureSize(path: string): Promise<{ width: number; height: number } | string> {
  const answer = await call("vistel", "getwh", { res: path });
  const size = /^(\d+)\*(\d+)$/.exec(answer);
  return size ? { width: Number(size[1]), height: Number(size[2]) } : answer;
}

export function watchHeadset(onChange: (plugged: boolean) => void): () => void {
  const watch = cef.message.createGuid();
  const stop = qorShell.subscribe(watch, (state) => onChange(state === "1"));
  // Requests run in parallel: start the watch once "init" has stored the uid.
  call("setting", "init", { recieve_callback_id: watch }).then(() => call("setting", "globlecheck", { flag: "1" }));
  return stop;
}

// Bytes both ways, with no text conversion: a module that exports
// PlnOnProcessBytes answers them.
export async function roundTrip(data: Uint8Array): Promise<Uint8Array> {
  return new Uint8Array(await qorShell.callBytes("mymodule", "echo", data, { timeoutMs: 10000 }));
}

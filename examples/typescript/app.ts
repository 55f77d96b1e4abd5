// A typed promise wrapper over cef.message, type-checked by ./test with tsc.
/// <reference path="../../docs/qor-shell.d.ts" />

export function call(plugin: string, action: string, args: object = {}): Promise<string> {
  const bridge = cef;
  if (!bridge) return Promise.reject(new Error("not in Qor Shell"));
  return new Promise((resolve) => {
    const uid = bridge.message.createGuid();
    bridge.message.setMessageCallback(uid, (answer: string) => {
      bridge.message.removeMessageCallback(uid);
      resolve(answer);
    });
    bridge.message.sendMessage(uid, plugin, action, JSON.stringify(args));
  });
}

export async function pictureSize(path: string): Promise<{ width: number; height: number } | string> {
  const answer = await call("vistel", "getwh", { res: path });
  const size = /^(\d+)\*(\d+)$/.exec(answer);
  return size ? { width: Number(size[1]), height: Number(size[2]) } : answer;
}

export function watchHeadset(onChange: (plugged: boolean) => void): void {
  if (!cef) return;
  const watch = cef.message.createGuid();
  cef.message.setMessageCallback(watch, (state) => onChange(state === "1"));
  // Requests run in parallel: start the watch once "init" has stored the uid.
  call("setting", "init", { recieve_callback_id: watch }).then(() => call("setting", "globlecheck", { flag: "1" }));
}

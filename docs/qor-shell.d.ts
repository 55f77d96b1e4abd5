// The page API of Qor Shell: the global `cef` a page gets when its origin may
// use the bridge, and `qorShell` from qor-shell.js. See docs/page-api.md.

declare namespace QorShell {
  /** Receives an answer, or a text a module pushes, for one uid. Its return value is not used. */
  type MessageCallback = (text: string) => unknown;

  interface Message {
    /** Sends a request to plugins/<pluginKey>.pln; the answer goes to the callback of `uid`. */
    sendMessage(uid: string, pluginKey: string, actionKey: string, args: string): void;
    /** The first registration of a uid in a document wins. */
    setMessageCallback(uid: string, callback: MessageCallback): void;
    removeMessageCallback(uid: string): void;
    /** Opens the "Open" dialog for one .zip file; the chosen path goes to the callback of `uid`. */
    openFile(uid: string, pluginKey?: string, actionKey?: string, args?: string): void;
    openFileCallback(uid: string, callback: MessageCallback): void;
    createGuid(): string;
    /** The program's folder, without a trailing separator. */
    getExePath(): string | undefined;
    /** packages/app.json merged with the start-up options, as JSON text. */
    getAppConfig(): string | undefined;
    /**
     * Bytes to plugins/<pluginKey>.pln's byte channel (its PlnOnProcessBytes) and its bytes back,
     * without text conversion; at most 128 MiB a call. Rejects with an Error naming the module, the
     * action and why when the module failed or has no byte channel; with a TypeError or RangeError
     * for what cannot be sent. A call the page's origin may not make is never answered.
     */
    sendBytes(pluginKey: string, actionKey: string, data: ArrayBuffer | ArrayBufferView): Promise<ArrayBuffer>;
  }

  interface Bridge {
    message: Message;
    /** Kept empty for pages that test for it. */
    fs: Record<string, never>;
  }
}

/**
 * Present in Qor Shell on every page whose origin may use the bridge, before
 * the page's own scripts run. Code that may also run elsewhere checks first:
 * `if (typeof cef === "object") { ... }`.
 */
declare var cef: QorShell.Bridge;

declare namespace QorShell {
  /** qor-shell.js: promises over cef.message. */
  interface Wrapper {
    /** Resolves with cef.message once it is there; rejects after `timeoutMs` (3000) without it. */
    ready(timeoutMs?: number): Promise<Message>;
    /**
     * One request; resolves with its answer. An object is sent as JSON, a string as it is.
     * Rejects with an Error naming the module, the action and why when the core could not run
     * the call (no such module, a module that failed or threw) or the module answered an error
     * (the module kit's qorshell::WriteError); the Error's `answer` is the text that came back.
     */
    call(plugin: string, action: string, args?: object | string, options?: { timeoutMs?: number }): Promise<string>;
    /**
     * Bytes both ways (cef.message.sendBytes): resolves with the module's answer as an ArrayBuffer.
     * With `options.timeoutMs`, rejects after that long without an answer.
     */
    callBytes(plugin: string, action: string, data: ArrayBuffer | ArrayBufferView,
              options?: { timeoutMs?: number }): Promise<ArrayBuffer>;
    /** Every text a module pushes under `uid`; returns a function that stops it. */
    subscribe(uid: string, onText: (text: string) => void): () => void;
  }
}

/** Defined by qor-shell.js, which ships beside the program and in the kit. */
declare var qorShell: QorShell.Wrapper;

// The page API of Qor Shell: the global `cef` a page gets when its origin may
// use the bridge. See docs/page-api.md.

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
  }

  interface Bridge {
    message: Message;
    /** Kept empty for pages that test for it. */
    fs: Record<string, never>;
  }
}

/** Present only in Qor Shell, on pages whose origin may use the bridge. */
declare var cef: QorShell.Bridge | undefined;

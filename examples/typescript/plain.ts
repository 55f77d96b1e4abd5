// A plain page script (no modules, no wrapper), as the page API shows it:
// cef is declared present, so no cast and no check.
/// <reference path="../../docs/qor-shell.d.ts" />

const uid = cef.message.createGuid();
cef.message.setMessageCallback(uid, (answer) => {
  document.title = answer;
});
cef.message.sendMessage(uid, "vistel", "getwh", JSON.stringify({ res: "photo.png" }));
const config: string | undefined = cef.message.getAppConfig();

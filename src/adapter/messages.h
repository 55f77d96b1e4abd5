#ifndef QOR_ADAPTER_MESSAGES_H_
#define QOR_ADAPTER_MESSAGES_H_

// The process messages between the page side (render process) and the
// browser side. The page's own arguments are texts; the transport adds what
// the page cannot forge (the asking document and its origin, see
// webkit/user_messages.h).
namespace Qor {
namespace Adapter {

// Render to browser: uid, pluginKey, actionKey, args.
constexpr char kRequestMessage[] = "Request";
constexpr int kRequestArgumentCount = 4;
// Browser to render: uid, text (an answer, or the chosen file's path).
constexpr char kResponseMessage[] = "Response";
constexpr int kResponseArgumentCount = 2;
// Render to browser: uid.
constexpr char kOpenFileMessage[] = "OpenFile";
constexpr int kOpenFileArgumentCount = 1;
// Render to browser: uid, pluginKey, actionKey: a ticket for a byte call,
// which is answered like a request, with the ticket (byte_channel.h).
constexpr char kBytesTicketMessage[] = "BytesTicket";
// Render to browser, once per page: the bridge is in place. No arguments.
constexpr char kBridgeReadyMessage[] = "BridgeReady";
// Browser to render: a resource failed to load (address, error code, error
// text); when a frame of the page was loading it, the render side shows the
// error page there and answers with the same message.
constexpr char kFrameLoadFailedMessage[] = "FrameLoadFailed";

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_MESSAGES_H_

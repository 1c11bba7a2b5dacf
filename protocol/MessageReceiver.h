#pragma once

#include "ByteSource.h"
#include "Message.h"
#include "MessageType.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace kv {

enum class ReceiveResult
{
    Dispatched = 0,
    UnpackFailed = 1,
    ConnectionLost = 2,
    BadLength = 3,
    BadMagic = 4,
    Incomplete = 5,
};

// Cuts the stream into packets and hands each message to the handler of its
// type. One per connection. Reads go into a buffer of the receiver's own, up
// to READ_SIZE bytes at a time, and packets are cut from it.
class MessageReceiver
{
public:
    // The most one read asks for.
    static constexpr uint32_t READ_SIZE = 64 * 1024;

    explicit MessageReceiver(ByteSource &socket);

    using Handler = std::function<void(const Message &)>;

    // Fills the slot of code with receiver->*handler; a code of 44 or more is ignored.
    template <class Receiver>
    void setHandler(uint32_t code, Receiver *receiver, void (Receiver::*handler)(const Message &))
    {
        if (receiver && handler)
            setHandler(code, [receiver, handler](const Message &m) { (receiver->*handler)(m); });
        else
            setHandler(code, Handler());
    }
    void setHandler(uint32_t code, Handler handler)
    {
        if (code < MESSAGE_TYPE_COUNT)
            _handlers[code] = std::move(handler);
    }

    // One receive step: at most one packet, and at most one read, which is
    // made only when no whole packet is buffered.
    ReceiveResult receive();
    // Whether the next step has a packet (or a framing error) without reading.
    bool hasBufferedPacket() const;
    // The last framing error.
    const std::string &errorText() const { return _errorText; }

private:
    // A packet's length from its buffered header, 0 until a header is buffered.
    uint32_t bufferedHeaderLength() const;
    // Takes the packet or framing error at the buffer's start, if there is one.
    bool cutPacket(ReceiveResult &result);
    // One read into the buffer; false with the result when nothing arrived.
    bool fill(ReceiveResult &result);
    ReceiveResult dispatch(const uint8_t *body, uint32_t length);

    ByteSource &_socket;
    // Unread bytes are [_start, _end); a partial packet is always shorter than
    // MSG_MAX_SIZE, so after moving it to the front a full read still fits.
    std::unique_ptr<uint8_t[]> _buffer;
    uint32_t _start = 0;
    uint32_t _end = 0;
    std::string _errorText;
    std::array<Handler, MESSAGE_TYPE_COUNT> _handlers;
};

} // namespace kv

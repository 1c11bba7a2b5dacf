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
// type. One per connection.
class MessageReceiver
{
public:
    explicit MessageReceiver(ByteSource &socket);

    // Fills the slot of code with receiver->*handler; a code of 44 or more is ignored.
    template <class Receiver>
    void setHandler(uint32_t code, Receiver *receiver, void (Receiver::*handler)(const Message &))
    {
        if (code >= MESSAGE_TYPE_COUNT)
            return;
        if (receiver && handler)
            _handlers[code] = [receiver, handler](const Message &m) { (receiver->*handler)(m); };
        else
            _handlers[code] = nullptr;
    }

    // One receive step: at most one packet.
    ReceiveResult receive();
    // The last framing error.
    const std::string &errorText() const { return _errorText; }

private:
    ReceiveResult readBody();
    ReceiveResult dispatchBody();

    ByteSource &_socket;
    uint8_t _header[MSG_HEADER_SIZE] = {};
    uint32_t _headerCount = 0;
    std::unique_ptr<uint8_t[]> _body;
    uint32_t _missing = 0;
    uint32_t _received = 0;
    std::string _errorText;
    std::array<std::function<void(const Message &)>, MESSAGE_TYPE_COUNT> _handlers;
};

} // namespace kv

#include "MessageReceiver.h"

#include "ProtocolLog.h"

#include <cstring>

namespace kv {

MessageReceiver::MessageReceiver(ByteSource &socket) : _socket(socket) {}

ReceiveResult MessageReceiver::receive()
{
    if (_body)
        return readBody();

    const int result = _socket.read(MSG_HEADER_SIZE - _headerCount, _header + _headerCount);
    if (result == 0)
        return ReceiveResult::ConnectionLost;
    if (result < 0) {
        if (_socket.wouldBlock())
            return ReceiveResult::Incomplete;
        _headerCount = 0;
        return ReceiveResult::ConnectionLost;
    }
    _headerCount += uint32_t(result);
    if (_headerCount < MSG_HEADER_SIZE)
        return ReceiveResult::Incomplete;
    _headerCount = 0;

    if (std::memcmp(_header, MSG_HEADER_ID, sizeof MSG_HEADER_ID) != 0) {
        _errorText = "Could not cmp MSG_HEADER_ID";
        return ReceiveResult::BadMagic;
    }
    const uint32_t length = uint32_t(_header[8]) << 24 | uint32_t(_header[9]) << 16 |
                            uint32_t(_header[10]) << 8 | uint32_t(_header[11]);
    if (length == 0) {
        _errorText = "rxLen is 0";
        return ReceiveResult::BadLength;
    }
    if (length > MSG_MAX_SIZE) {
        _errorText = "rxLen > max";
        return ReceiveResult::BadLength;
    }
    if (length < MSG_MIN_SIZE) {
        _errorText = "rxLen < 20";
        return ReceiveResult::BadLength;
    }

    _missing = length - MSG_HEADER_SIZE;
    _received = 0;
    _body.reset(new uint8_t[_missing]);
    return readBody();
}

ReceiveResult MessageReceiver::readBody()
{
    int result = 0;
    while (_missing > 0) {
        result = _socket.read(_missing, _body.get() + _received);
        if (result <= 0)
            break;
        _missing -= uint32_t(result);
        _received += uint32_t(result);
    }
    if (_missing > 0) {
        if (result < 0 && _socket.wouldBlock())
            return ReceiveResult::Incomplete;
        return ReceiveResult::ConnectionLost;
    }
    return dispatchBody();
}

ReceiveResult MessageReceiver::dispatchBody()
{
    const std::unique_ptr<uint8_t[]> body = std::move(_body);
    Message message;
    if (!message.unpack(body.get(), _received))
        return ReceiveResult::UnpackFailed;

    const uint32_t type = message.type();
    if (type < MESSAGE_TYPE_COUNT) {
        qCDebug(lcProtocol, "%s", messageTypeName(type));
        if (_handlers[type])
            _handlers[type](message);
    }
    return ReceiveResult::Dispatched;
}

} // namespace kv

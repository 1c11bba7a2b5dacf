/*
 * Turns a byte stream into messages, one step per receive() call. A step first tries to cut a
 * packet from the buffer, and reads from the socket only if that yields nothing. A complete packet
 * is unpacked and given to its type's handler before receive() returns.
 */
#include "MessageReceiver.h"

#include "ProtocolLog.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

constexpr uint32_t BUFFER_SIZE = MessageReceiver::READ_SIZE + MSG_MAX_SIZE;

} // namespace

MessageReceiver::MessageReceiver(ByteSource &socket)
    : _socket(socket), _buffer(new uint8_t[BUFFER_SIZE])
{
}

ReceiveResult MessageReceiver::receive()
{
    ReceiveResult result = ReceiveResult::Incomplete;
    // result is set by whichever call ends the step; if the second cut finds only part of a
    // packet, the step is Incomplete.
    if (cutPacket(result) || !fill(result) || cutPacket(result))
        return result;
    return ReceiveResult::Incomplete;
}

uint32_t MessageReceiver::bufferedHeaderLength() const
{
    if (_end - _start < MSG_HEADER_SIZE)
        return 0;
    const uint8_t *header = _buffer.get() + _start;
    // The length is big-endian and counts the whole packet, its 12-byte header included.
    return uint32_t(header[8]) << 24 | uint32_t(header[9]) << 16 | uint32_t(header[10]) << 8 |
           uint32_t(header[11]);
}

bool MessageReceiver::hasBufferedPacket() const
{
    if (_end - _start < MSG_HEADER_SIZE)
        return false;
    const uint32_t length = bufferedHeaderLength();
    // A bad header or length is a step's result as well.
    return std::memcmp(_buffer.get() + _start, MSG_HEADER_ID, sizeof MSG_HEADER_ID) != 0 ||
           length < MSG_MIN_SIZE || length > MSG_MAX_SIZE || _end - _start >= length;
}

bool MessageReceiver::cutPacket(ReceiveResult &result)
{
    if (!hasBufferedPacket())
        return false;
    const uint8_t *header = _buffer.get() + _start;
    const uint32_t length = bufferedHeaderLength();
    if (std::memcmp(header, MSG_HEADER_ID, sizeof MSG_HEADER_ID) != 0) {
        // Only the header is skipped, so the next step looks for a packet right behind it.
        _start += MSG_HEADER_SIZE;
        _errorText = "Could not cmp MSG_HEADER_ID";
        result = ReceiveResult::BadMagic;
        return true;
    }
    if (length == 0 || length > MSG_MAX_SIZE || length < MSG_MIN_SIZE) {
        _start += MSG_HEADER_SIZE;
        _errorText = length == 0             ? "rxLen is 0"
                     : length > MSG_MAX_SIZE ? "rxLen > max"
                                             : "rxLen < 20";
        result = ReceiveResult::BadLength;
        return true;
    }
    _start += length;
    // The bytes stay in place until the next read, after the handler is done.
    result = dispatch(header + MSG_HEADER_SIZE, length - MSG_HEADER_SIZE);
    return true;
}

bool MessageReceiver::fill(ReceiveResult &result)
{
    const uint32_t buffered = _end - _start;
    // The buffer holds 65536 + 65536 = 131072 bytes, so the unread bytes move to the front once
    // _end passes 65536.
    if (BUFFER_SIZE - _end < READ_SIZE) {
        std::memmove(_buffer.get(), _buffer.get() + _start, buffered);
        _start = 0;
        _end = buffered;
    } else if (buffered == 0) {
        _start = _end = 0;
    }
    const int count = _socket.read(READ_SIZE, _buffer.get() + _end);
    if (count > 0) {
        _end += std::min(uint32_t(count), READ_SIZE);
        return true;
    }
    // A read of 0 means the peer has closed, so wouldBlock() is asked only after a negative count.
    result = count < 0 && _socket.wouldBlock() ? ReceiveResult::Incomplete
                                               : ReceiveResult::ConnectionLost;
    return false;
}

ReceiveResult MessageReceiver::dispatch(const uint8_t *body, uint32_t length)
{
    Message message;
    if (!message.unpack(body, length))
        return ReceiveResult::UnpackFailed;

    const uint32_t type = message.type();
    // An unknown type or an empty handler slot still counts as Dispatched; the message is dropped.
    if (type < MESSAGE_TYPE_COUNT) {
        qCDebug(lcProtocol, "%s", messageTypeName(type));
        if (_handlers[type])
            _handlers[type](message);
    }
    return ReceiveResult::Dispatched;
}

} // namespace kv

/*
 * Hooks into a source object's signals by bare method index and keeps each emission as a name with
 * copied arguments. The constructor gives the signals consecutive ids on the recorder, and
 * qt_metacall() uses such an id to look the signal up again in the same list. What it stores under
 * the lock is read back through emissions(), and the queries by name, number and text work on the
 * copy that returns. The text() overloads write single arguments for describe().
 */
#include "SignalRecorder.h"

#include "ConnectionCause.h"
#include "Records.h"

#include <QStringList>
#include <QTest>

#include <string>

namespace kv::test {

namespace {

QString quoted(const std::string &bytes)
{
    return QLatin1Char('"') +
           QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())) + QLatin1Char('"');
}

QString text(const Int32List_t &list)
{
    QStringList items;
    for (int32_t value : list)
        items << QString::number(value);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString text(const cluster_t &c)
{
    return QStringLiteral("{%1 %2}").arg(c.id).arg(quoted(c.name));
}

QString text(const cluster_user_t &u)
{
    // The numbers go in first and the two strings last, in one call, so a percent sign followed by
    // a digit inside a name or email is not taken for a place marker.
    return QStringLiteral("{%1 %2 %3 %4 %5 %6 %7}")
        .arg(u.opaque1)
        .arg(u.opaque2)
        .arg(u.userId)
        .arg(u.securityLevel)
        .arg(u.resetPending)
        .arg(quoted(u.name), quoted(u.email));
}

QString text(const user_t &u)
{
    return QStringLiteral("{%1 %2 %3 %4 %5}")
        .arg(u.id)
        .arg(quoted(u.name), quoted(u.email))
        .arg(u.admin)
        .arg(u.opaqueFlag);
}

template <class Record> QString text(const std::vector<Record> &records)
{
    QStringList items;
    for (const Record &record : records)
        items << text(record);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Picks the writer by the exact meta type of the argument. A type that matches none of the cases
// ends at toString(), which gives an empty text when the variant has no string conversion.
QString text(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QString>())
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    if (type == QMetaType::fromType<ConnectionCause>())
        return QString::number(int(value.value<ConnectionCause>()));
    if (type == QMetaType::fromType<std::string>())
        return quoted(value.value<std::string>());
    if (type == QMetaType::fromType<Int32List_t>())
        return text(value.value<Int32List_t>());
    if (type == QMetaType::fromType<ClusterVector_t>())
        return text(value.value<ClusterVector_t>());
    if (type == QMetaType::fromType<ClusterUserVector_t>())
        return text(value.value<ClusterUserVector_t>());
    if (type == QMetaType::fromType<user_t>())
        return text(value.value<user_t>());
    // Enumerations without a case of their own are written as their number.
    if (type.flags() & QMetaType::IsEnumeration)
        return QString::number(value.toLongLong());
    return value.toString();
}

} // namespace

SignalRecorder::SignalRecorder(QObject *source)
{
    const QMetaObject *meta = source->metaObject();
    // The class has no Q_OBJECT, so its inherited meta-object ends with QObject's methods. Ids
    // from this count upwards are free for the recorded signals.
    const int base = QObject::staticMetaObject.methodCount();
    // Starting at methodOffset() leaves out inherited signals, such as destroyed().
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        // The list's size before the append is the signal's id: the first signal connects to base
        // + 0, the second to base + 1. The direct connection makes the call run inside the
        // emission, while the argument pointers are still valid.
        QMetaObject::connect(source, i, this, base + static_cast<int>(_signals.size()),
                             Qt::DirectConnection);
        _signals.append(method);
    }
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void **args)
{
    // QObject handles its own ids and takes their count off the others, so base + 1 arrives below
    // as 1, the index into _signals. A negative result means that the call is already dealt with.
    id = QObject::qt_metacall(call, id, args);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < _signals.size()) {
        const QMetaMethod &method = _signals.at(id);
        Emission emission{method.name(), {}};
        // args[0] is the place for a return value, so parameter i lies at args[i + 1]. QVariant
        // copies the value by its meta type, which is needed because the pointers end with the
        // emission.
        for (int i = 0; i < method.parameterCount(); ++i)
            emission.args.append(QVariant(method.parameterMetaType(i), args[i + 1]));
        QMutexLocker locker(&_lock);
        _emissions.push_back(emission);
    }
    // A negative id tells the caller that the call has been handled.
    return -1;
}

QList<SignalRecorder::Emission> SignalRecorder::emissions() const
{
    QMutexLocker locker(&_lock);
    return QList<Emission>(_emissions.begin(), _emissions.end());
}

void SignalRecorder::clear()
{
    QMutexLocker locker(&_lock);
    _emissions.clear();
}

QList<QByteArray> SignalRecorder::names() const
{
    QList<QByteArray> result;
    for (const Emission &emission : emissions())
        result.append(emission.name);
    return result;
}

int SignalRecorder::count(const QByteArray &name) const
{
    return static_cast<int>(names().count(name));
}

// An n beyond the recorded emissions gives an empty list, the same as a signal without arguments
// does.
QVariantList SignalRecorder::args(const QByteArray &name, int n) const
{
    for (const Emission &emission : emissions()) {
        // The name is tested first, so n falls only on a match: with n = 1 the first match lowers
        // it to 0 and the second is returned.
        if (emission.name == name && n-- == 0)
            return emission.args;
    }
    return {};
}

bool SignalRecorder::waitFor(const QByteArray &name, int count, int timeoutMs)
{
    // The parameter hides the method of the same name, hence this->. More emissions than asked for
    // also end the wait.
    return QTest::qWaitFor([&] { return this->count(name) >= count; }, timeoutMs);
}

QString SignalRecorder::describe(const Emission &emission)
{
    QStringList args;
    for (const QVariant &arg : emission.args)
        args << text(arg);
    return QString::fromLatin1(emission.name) + QLatin1Char('(') + args.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

QStringList SignalRecorder::describeAll() const
{
    QStringList result;
    for (const Emission &emission : emissions())
        result << describe(emission);
    return result;
}

} // namespace kv::test

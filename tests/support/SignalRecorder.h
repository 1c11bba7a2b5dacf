#pragma once

#include <QList>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <vector>

namespace kv::test {

// Records every signal that a source's own class declares, in the order of
// emission. Emissions are copied on the emitting thread under a lock, so
// signals of other threads are recorded safely (and visibly so to the
// thread sanitizer, which cannot see Qt's own event hand-over).
class SignalRecorder : public QObject
{
public:
    struct Emission
    {
        QByteArray name;
        QVariantList args;
    };

    explicit SignalRecorder(QObject *source);

    // A copy of what was recorded so far.
    QList<Emission> emissions() const;
    QList<QByteArray> names() const;
    int count(const QByteArray &name) const;
    // Arguments of the n-th emission of name.
    QVariantList args(const QByteArray &name, int n = 0) const;
    // Runs the event loop until name has been emitted count times in all.
    bool waitFor(const QByteArray &name, int count = 1, int timeoutMs = 5000);
    void clear();

    // "requestFailed(11, \"Malformed server response\")", with records and
    // lists written out.
    static QString describe(const Emission &emission);
    QStringList describeAll() const;

    int qt_metacall(QMetaObject::Call call, int id, void **args) override;

private:
    QList<QMetaMethod> _signals;
    mutable QMutex _lock;
    // Not implicitly shared: a copy taken under the lock never shares its
    // buffer with the list that another thread appends to.
    std::vector<Emission> _emissions;
};

} // namespace kv::test

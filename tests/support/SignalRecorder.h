#pragma once

#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace kv::test {

// Records every signal that a source's own class declares, in the order of
// emission, delivered queued to the recorder's thread: safe for signals of
// another thread, unlike a direct spy.
class SignalRecorder : public QObject
{
public:
    struct Emission
    {
        QByteArray name;
        QVariantList args;
    };

    explicit SignalRecorder(QObject *source);

    const QList<Emission> &emissions() const { return _emissions; }
    QList<QByteArray> names() const;
    int count(const QByteArray &name) const;
    // Arguments of the n-th emission of name.
    QVariantList args(const QByteArray &name, int n = 0) const;
    // Runs the event loop until name has been emitted count times in all.
    bool waitFor(const QByteArray &name, int count = 1, int timeoutMs = 5000);
    void clear() { _emissions.clear(); }

    // "requestFailed(11, \"Malformed server response\")", with records and
    // lists written out.
    static QString describe(const Emission &emission);
    QStringList describeAll() const;

    int qt_metacall(QMetaObject::Call call, int id, void **args) override;

private:
    QList<QMetaMethod> _signals;
    QList<Emission> _emissions;
};

} // namespace kv::test

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Debug lines are formatted as usual but not printed, to keep the runs fast.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

#include "LoginForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::test {

namespace {

template <typename T> T *child(const QWidget &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("The login dialog has no %s.", name);
    return found;
}

} // namespace

LoginForm loginForm(const QWidget &dialog)
{
    return LoginForm{child<QVBoxLayout>(dialog, "verticalLayout"),
                     child<QFrame>(dialog, "frame"),
                     child<QLabel>(dialog, "_lblProfile"),
                     child<QComboBox>(dialog, "_cmbProfile"),
                     child<QLabel>(dialog, "_lblAddress"),
                     child<QLineEdit>(dialog, "_leAddress"),
                     child<QLabel>(dialog, "label"),
                     child<QLineEdit>(dialog, "_leUsername"),
                     child<QLabel>(dialog, "label_2"),
                     child<QLineEdit>(dialog, "_lePassword"),
                     child<QLabel>(dialog, "label_3"),
                     child<QComboBox>(dialog, "_cmbIfaces"),
                     child<QLabel>(dialog, "label_4"),
                     child<QCheckBox>(dialog, "_chkQ7"),
                     child<QCheckBox>(dialog, "_chkRememberPassword"),
                     child<QCheckBox>(dialog, "_chkAutoLogin"),
                     child<QCheckBox>(dialog, "_chkAutostart"),
                     child<QPushButton>(dialog, "okButton"),
                     child<QPushButton>(dialog, "cancelButton")};
}

} // namespace kv::test

#pragma once

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kv::test {

// The login dialog's widgets, found by the object names its form gives them;
// the form itself is the dialog's own.
struct LoginForm
{
    QVBoxLayout *verticalLayout;
    QFrame *frame;
    QLabel *_lblProfile;
    QComboBox *_cmbProfile;
    QLabel *_lblAddress;
    QLineEdit *_leAddress;
    QLabel *label;
    QLineEdit *_leUsername;
    QLabel *label_2;
    QLineEdit *_lePassword;
    QLabel *label_3;
    QComboBox *_cmbIfaces;
    QLabel *label_4;
    QCheckBox *_chkQ7;
    QCheckBox *_chkRememberPassword;
    QCheckBox *_chkAutoLogin;
    QCheckBox *_chkAutostart;
    QPushButton *okButton;
    QPushButton *cancelButton;
};

// Stops the test program when the dialog lacks one of them.
LoginForm loginForm(const QWidget &dialog);

} // namespace kv::test

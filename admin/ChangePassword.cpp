/*
 * Checks a new password against a fixed policy in two forms. checklist() gives the state of each
 * rule for the labels and the OK button, while policyViolation() gives the first broken rule and
 * is the gate in accept(). Both hold the same rules, so a change to one has to be made in the
 * other. An edit in any of the three password fields runs updateChecklist(). Whether _current is
 * empty separates a voluntary change from a forced one.
 */
#include "ChangePassword.h"

#include "Latin1Text.h"

#include <QLabel>

#include <algorithm>

namespace kv {

namespace {

constexpr int MIN_PASSWORD_LENGTH = 8;

// Plain ranges keep the result independent of the locale, and no byte of a non-ASCII character
// falls into them.
bool isAsciiLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiAlphanumeric(char c)
{
    return isAsciiLower(c) || isAsciiUpper(c) || isAsciiDigit(c);
}

// Any byte of the UTF-8 form outside [a-zA-Z0-9]: spaces, punctuation and
// every non-ASCII character count as special.
bool hasSpecialCharacter(const QByteArray &utf8)
{
    // all_of() is true for empty input, so an empty password has no special character. The two
    // UTF-8 bytes of "é" both fail the alphanumeric test, so that letter alone meets the rule.
    return !std::all_of(utf8.cbegin(), utf8.cend(), isAsciiAlphanumeric);
}

bool hasAny(const QByteArray &utf8, bool (*isKind)(char))
{
    return std::any_of(utf8.cbegin(), utf8.cend(), isKind);
}

bool hasLowerUpperAndDigit(const QByteArray &utf8)
{
    return hasAny(utf8, isAsciiLower) && hasAny(utf8, isAsciiUpper) && hasAny(utf8, isAsciiDigit);
}

const QString MET_MARK = QStringLiteral("\u2713");
const QString UNMET_MARK = QStringLiteral("\u2717");

} // namespace

ChangePassword::ChangePassword(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    // The current password's form and the new one's are apart: one label
    // width lines their fields up whatever the labels' lengths.
    const std::initializer_list<QLabel *> labels{label, label_2, label_3};
    const int labelWidth = std::max(
        {label->sizeHint().width(), label_2->sizeHint().width(), label_3->sizeHint().width()});
    for (QLabel *formLabel : labels)
        formLabel->setMinimumWidth(labelWidth);
    // The checklist goes right under the new password's fields, above the spacer.
    const int checklistRow = verticalLayout->indexOf(formLayout_2) + 1;
    // Only the number of rules matters here; updateChecklist() fills in the texts.
    const QList<Check> checks = checklist(QString(), QString(), QString());
    for (int i = 0; i < checks.size(); ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("_lblCheck%1").arg(i));
        verticalLayout->insertWidget(checklistRow + i, label);
        _checkLabels.append(label);
    }
    for (QLineEdit *edit : {_leOldPW, _leNewPW, _leConfirmPW})
        connect(edit, &QLineEdit::textChanged, this, &ChangePassword::updateChecklist);
    // No field has changed yet, so this first call writes the labels and disables OK.
    updateChecklist();
}

QString ChangePassword::policyText()
{
    return tr("Password must be at least 8 characters long and") + QStringLiteral("\r\n") +
           tr("contain a mix of lowercase and uppercase characters.") + QStringLiteral("\r\n") +
           tr("It must contain at least one number and one special character.");
}

void ChangePassword::prepare(const QString &current)
{
    // Stored before the field is filled: setText() can emit textChanged, and updateChecklist()
    // then reads _current through currentPassword().
    _current = current;
    _leOldPW->setText(current);
    const bool forced = !current.isEmpty();
    pbCancel->setText(forced ? tr("&Log Out") : tr("&Cancel"));
    if (forced) {
        _leOldPW->setEnabled(false);
        _lblInstructions->setText(
            QStringLiteral("%1\r\n\r\n%2").arg(policyText(), tr("Password change is required.")));
    } else {
        _lblInstructions->setText(policyText());
    }
    focusFirstField();
}

void ChangePassword::focusFirstField()
{
    QLineEdit *first = _current.isEmpty() ? _leOldPW : _leNewPW;
    first->setFocus();
    first->selectAll();
}

QString ChangePassword::currentPassword() const
{
    // A forced change locks the field, which keeps at most its maximum length
    // of the password it was given: the password itself is the stored one.
    return _current.isEmpty() ? _leOldPW->text() : _current;
}

QString ChangePassword::newPassword() const
{
    return _leNewPW->text();
}

void ChangePassword::accept()
{
    // When a rule is broken this returns without a message and the dialog stays open, with the
    // checklist showing what is left to do.
    if (policyViolation(_leNewPW->text(), currentPassword(), _leConfirmPW->text()).isEmpty())
        QDialog::accept();
}

QString ChangePassword::policyViolation(const QString &newPassword, const QString &current,
                                        const QString &confirmation)
{
    const QByteArray utf8 = newPassword.toUtf8();
    // The length counts UTF-16 units, not UTF-8 bytes: "Aa1!ééé" has 7 and is refused, although
    // its UTF-8 form takes 10 bytes.
    if (newPassword.size() < MIN_PASSWORD_LENGTH)
        return tr("Password must be at least 8 characters long.");
    if (newPassword == current)
        return tr("New password cannot be the same as the old password.");
    if (newPassword != confirmation)
        return tr("New passwords do not match.");
    // The order decides which message appears: "abcdefgh", new and confirmed, is told about the
    // special character first, though it lacks an uppercase letter and a digit too.
    if (!hasSpecialCharacter(utf8))
        return tr("Password requires at least one special character.");
    if (!hasLowerUpperAndDigit(utf8))
        return tr("Password needs at least one digit, one uppercase and one lowercase letter.");
    // Any non-ASCII byte satisfies the special character rule, so the limit on the character set
    // needs its own test.
    if (!isLatin1(newPassword))
        return tr("Password may only contain Latin letters, digits and symbols.");
    return QString();
}

QList<ChangePassword::Check> ChangePassword::checklist(const QString &newPassword,
                                                       const QString &current,
                                                       const QString &confirmation)
{
    const QByteArray utf8 = newPassword.toUtf8();
    // The last two rules also require some text. Otherwise a blank form would tick "match", and a
    // blank new password would count as different from a forced change's current one.
    return {
        {tr("At least 8 characters"), newPassword.size() >= MIN_PASSWORD_LENGTH},
        {tr("A lowercase letter"), hasAny(utf8, isAsciiLower)},
        {tr("An uppercase letter"), hasAny(utf8, isAsciiUpper)},
        {tr("A digit"), hasAny(utf8, isAsciiDigit)},
        {tr("A special character"), hasSpecialCharacter(utf8)},
        {tr("Only Latin letters, digits and symbols"), isLatin1(newPassword)},
        {tr("Different from the current password"),
         !newPassword.isEmpty() && newPassword != current},
        {tr("Both new passwords match"), !newPassword.isEmpty() && newPassword == confirmation},
    };
}

void ChangePassword::updateChecklist()
{
    // Labels and rules are paired by index, and the labels are created once, so checklist() must
    // return the same number of rules in the same order whatever its input.
    const QList<Check> checks =
        checklist(_leNewPW->text(), currentPassword(), _leConfirmPW->text());
    bool allMet = true;
    for (int i = 0; i < checks.size(); ++i) {
        QLabel *label = _checkLabels[i];
        label->setText(
            QStringLiteral("%1 %2").arg(checks[i].met ? MET_MARK : UNMET_MARK, checks[i].text));
        label->setProperty("met", checks[i].met);
        allMet = allMet && checks[i].met;
    }
    pbOK->setEnabled(allMet);
}

} // namespace kv

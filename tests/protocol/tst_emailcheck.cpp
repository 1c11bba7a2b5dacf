/*
 * Checks isValidEmail against a table of good and bad addresses, against all 256 byte values in
 * two positions, at and just over EMAIL_MAX_LENGTH, and on long inputs shaped to slow a matcher
 * down. Slots ending in _data fill a table, and Qt Test then runs the slot of the same name once
 * per row. Rows hold QByteArray, which bytes() turns into the std::string that is checked.
 */
#include "EmailCheck.h"

#include <QTest>

#include <string>

using kv::EMAIL_MAX_LENGTH;
using kv::isValidEmail;

namespace {

// Passes the size explicitly, so a nul inside the text is kept; a plain conversion from
// constData() would cut the "embedded nul" row to "joe@exa".
std::string bytes(const QByteArray &text)
{
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

// Compares ASCII ranges, because std::isalnum depends on the locale. It takes an int from 0 to
// 255, so bytes above 127 do not turn negative as they can in a char.
bool isLetterOrDigit(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "joe@" followed by a domain of labels of length 63 and a last label of the
// given length, joined by dots.
std::string addressOfLength(std::size_t length)
{
    // The length must be greater than 4, the size of "joe@", or the subtraction below has nothing
    // left for the last label.
    std::string address = "joe@";
    // Each round adds 64 bytes and runs only while at least one more byte will remain. For length
    // 200 the address grows 4, 68, 132, 196, and the last label gets 4 letters.
    while (address.size() + 64 < length)
        address += std::string(63, 'd') + ".";
    address += std::string(length - address.size(), 'e');
    return address;
}

} // namespace

class TestEmailCheck : public QObject
{
    Q_OBJECT

private slots:
    void acceptance_data();
    void acceptance();
    void everyByteInLocalPartAndDomain();
    void lengthCap();
    void pathologicalInputs_data();
    void pathologicalInputs();
};

void TestEmailCheck::acceptance_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("several dots before at") << QByteArray("first.middle.last@example.org") << true;
    QTest::newRow("hyphen before at") << QByteArray("ann-marie@example.org") << true;
    QTest::newRow("plus sign") << QByteArray("ada+relay@example.org") << true;
    QTest::newRow("hyphen in domain") << QByteArray("ops@korvane-radio.example") << true;
    QTest::newRow("apostrophe") << QByteArray("o'brien@example.org") << true;
    // Holds the same 20 symbols as localSymbols in everyByteInLocalPartAndDomain; a change to the
    // accepted set has to be made in both places.
    QTest::newRow("every symbol") << QByteArray("!#$%&'*+/=?^_`{|}~-.@example.org") << true;
    QTest::newRow("dots anywhere before at") << QByteArray(".a..b.@example.org") << true;
    QTest::newRow("upper case") << QByteArray("Joe.Smith@Example.COM") << true;
    QTest::newRow("shortest") << QByteArray("a@b.c") << true;
    // Repeated hyphens inside a label pass, and so does a last label that starts with a digit.
    QTest::newRow("digits and inner hyphens") << QByteArray("7@1-2--3.4x") << true;
    QTest::newRow("several labels") << QByteArray("joe@mail.eu.example.com") << true;
    QTest::newRow("label of 63") << QByteArray("joe@" + QByteArray(63, 'x') + ".org") << true;

    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("no at sign") << QByteArray("joe.example.org") << false;
    QTest::newRow("empty local part") << QByteArray("@example.org") << false;
    QTest::newRow("empty domain") << QByteArray("joe@") << false;
    QTest::newRow("domain without dot") << QByteArray("joe@localhost") << false;
    QTest::newRow("label starts with hyphen") << QByteArray("joe@-example.org") << false;
    QTest::newRow("label ends with hyphen") << QByteArray("joe@example-.org") << false;
    QTest::newRow("last label ends with hyphen") << QByteArray("joe@example.org-") << false;
    QTest::newRow("last label starts with hyphen") << QByteArray("joe@example.-org") << false;
    QTest::newRow("label of 64") << QByteArray("joe@" + QByteArray(64, 'x') + ".org") << false;
    QTest::newRow("domain starts with dot") << QByteArray("joe@.example.org") << false;
    QTest::newRow("domain ends with dot") << QByteArray("joe@example.org.") << false;
    QTest::newRow("two dots in domain") << QByteArray("joe@example..org") << false;
    QTest::newRow("underscore in domain") << QByteArray("joe@my_host.org") << false;
    QTest::newRow("two at signs") << QByteArray("joe@work@example.org") << false;
    QTest::newRow("leading space") << QByteArray(" joe@example.org") << false;
    QTest::newRow("trailing space") << QByteArray("joe@example.org ") << false;
    QTest::newRow("space inside") << QByteArray("joe smith@example.org") << false;
    QTest::newRow("trailing newline") << QByteArray("joe@example.org\n") << false;
    QTest::newRow("quoted local part") << QByteArray("\"joe\"@example.org") << false;
    QTest::newRow("comment") << QByteArray("joe(work)@example.org") << false;
    QTest::newRow("address literal") << QByteArray("joe@[127.0.0.1]") << false;
    QTest::newRow("non-ascii local part") << QByteArray("jos\xc3\xa9@example.org") << false;
    QTest::newRow("non-ascii domain") << QByteArray("joe@b\xc3\xbc"
                                                    "ro.example")
                                      << false;
    // The count of 16 covers the nul and the text after it; without it the QByteArray would end at
    // the nul.
    QTest::newRow("embedded nul") << QByteArray("joe@exa\0mple.org", 16) << false;
    QTest::newRow("10,000 characters") << QByteArray(10000, 'a') << false;
}

void TestEmailCheck::acceptance()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, valid);
    QCOMPARE(isValidEmail(bytes(address)), valid);
}

// Each of the 256 byte values, once inside the local part and once inside a
// domain label: exactly the listed characters pass.
void TestEmailCheck::everyByteInLocalPartAndDomain()
{
    const std::string localSymbols = ".!#$%&'*+/=?^_`{|}~-";
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        const bool local =
            isLetterOrDigit(c) || (c != 0 && localSymbols.find(byte) != std::string::npos);
        const bool label = isLetterOrDigit(c) || c == '-' || c == '.'; // a dot splits the label
        QVERIFY2(isValidEmail("a" + std::string(1, byte) + "b@example.org") == local,
                 qPrintable(QString::number(c)));
        QVERIFY2(isValidEmail("joe@a" + std::string(1, byte) + "b.org") == label,
                 qPrintable(QString::number(c)));
    }
}

void TestEmailCheck::lengthCap()
{
    // Checks the helper first, since the next two lines mean nothing if it builds another length.
    QCOMPARE(addressOfLength(EMAIL_MAX_LENGTH).size(), EMAIL_MAX_LENGTH);
    QVERIFY(isValidEmail(addressOfLength(EMAIL_MAX_LENGTH)));
    QVERIFY(!isValidEmail(addressOfLength(EMAIL_MAX_LENGTH + 1)));
    // "@b.org" is 6 bytes, so this address is exactly at the cap and the next one is a byte over.
    // It also shows that the local part has no smaller limit of its own.
    QVERIFY(isValidEmail(std::string(EMAIL_MAX_LENGTH - 6, 'a') + "@b.org"));
    QVERIFY(!isValidEmail(std::string(EMAIL_MAX_LENGTH - 5, 'a') + "@b.org"));
}

// Shapes that make a backtracking matcher try every split of a run (local
// characters that could end anywhere, labels that could break at any hyphen);
// each fails only at its last character.
void TestEmailCheck::pathologicalInputs_data()
{
    QTest::addColumn<QByteArray>("address");

    // Starts at 5 bytes and grows by 2 until it is at most one byte short of the cap, so the input
    // is as long as a matcher could still be asked to work through.
    QByteArray hyphens = "joe@a";
    while (hyphens.size() < int(EMAIL_MAX_LENGTH) - 1)
        hyphens += "-a";
    QTest::newRow("hyphenated label, bad end") << hyphens + "!";
    // Ends at the cap or one byte below it, so the length rule cannot be what rejects it; the
    // trailing dot must be.
    QByteArray labels = "joe@";
    while (labels.size() < int(EMAIL_MAX_LENGTH) - 1)
        labels += "a.";
    QTest::newRow("one-letter labels, dot at the end") << labels;
    QTest::newRow("local run without at sign") << QByteArray(int(EMAIL_MAX_LENGTH) - 1, 'a') + "!";
    QByteArray huge;
    for (int i = 0; i < 200000; ++i)
        huge += "a.a-a@";
    QTest::newRow("1.2 MB of address pieces") << huge;
    // The single label of 1,048,576 letters is far over the 63 that a label may have.
    QTest::newRow("1 MB valid shape") << "joe@" + QByteArray(1 << 20, 'a') + ".org";
}

// No time is measured; a matcher that backtracks exponentially would show up as a run that does
// not finish.
void TestEmailCheck::pathologicalInputs()
{
    QFETCH(QByteArray, address);
    QVERIFY(!isValidEmail(bytes(address)));
}

// The slots need no event loop, so no application object is created. The class is declared in a
// .cpp file, so its moc output has to be included below.
QTEST_APPLESS_MAIN(TestEmailCheck)
#include "tst_emailcheck.moc"

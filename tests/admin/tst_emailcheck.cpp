#include "EmailCheck.h"

#include <QTest>

#include <random>
#include <regex>
#include <string>

using kv::isValidEmail;

namespace {

// The reference pattern; only ever given short texts.
bool referenceMatch(const std::string &text)
{
    static const std::regex pattern(R"((\w+)(\.|_)?(\w*)@(\w+)(\.(\w+))+)");
    return std::regex_match(text, pattern);
}

} // namespace

class TestEmailCheck : public QObject
{
    Q_OBJECT

private slots:
    void acceptance_data();
    void acceptance();
    void agreesWithPatternOnAllShortTexts();
    void agreesWithPatternOnGeneratedTexts();
    void longInput();
};

void TestEmailCheck::acceptance_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << QByteArray("joe@example.com") << true;
    QTest::newRow("one dot before at") << QByteArray("joe.smith@example.com") << true;
    QTest::newRow("dot last before at") << QByteArray("joe.@example.com") << true;
    QTest::newRow("two dots before at") << QByteArray("joe.k.smith@example.com") << false;
    QTest::newRow("two dots in a row before at") << QByteArray("joe..smith@example.com") << false;
    QTest::newRow("leading dot") << QByteArray(".joe@example.com") << false;
    QTest::newRow("underscores anywhere") << QByteArray("_j__o_e_@_ex_.c_") << true;
    QTest::newRow("underscore and dot") << QByteArray("j_.o@example.com") << true;
    QTest::newRow("dot then underscore") << QByteArray("j._o@example.com") << true;
    QTest::newRow("domain without dot") << QByteArray("joe@localhost") << false;
    QTest::newRow("domain ending in dot") << QByteArray("joe@example.") << false;
    QTest::newRow("domain starting with dot") << QByteArray("joe@.example.com") << false;
    QTest::newRow("two dots in domain") << QByteArray("joe@example..com") << false;
    QTest::newRow("several domain parts") << QByteArray("joe@mail.eu.example.com") << true;
    QTest::newRow("hyphen in local part") << QByteArray("joe-smith@example.com") << false;
    QTest::newRow("hyphen in domain") << QByteArray("joe@my-example.com") << false;
    QTest::newRow("plus sign") << QByteArray("joe+tag@example.com") << false;
    QTest::newRow("leading space") << QByteArray(" joe@example.com") << false;
    QTest::newRow("trailing space") << QByteArray("joe@example.com ") << false;
    QTest::newRow("trailing newline") << QByteArray("joe@example.com\n") << false;
    QTest::newRow("upper case") << QByteArray("Joe.Smith@Example.COM") << true;
    QTest::newRow("digits only") << QByteArray("123@456.789") << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("no at sign") << QByteArray("joe.example.com") << false;
    QTest::newRow("empty local part") << QByteArray("@example.com") << false;
    QTest::newRow("two at signs") << QByteArray("joe@work@example.com") << false;
    QTest::newRow("non-ascii letter") << QByteArray("jos\xc3\xa9@example.com") << false;
    QTest::newRow("embedded nul") << QByteArray("joe@exa\0mple.com", 16) << false;
}

void TestEmailCheck::acceptance()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, valid);
    const std::string text(address.constData(), static_cast<std::size_t>(address.size()));
    QCOMPARE(isValidEmail(text), valid);
    QCOMPARE(referenceMatch(text), valid);
}

// Every text of up to seven characters over the characters that matter to the
// pattern's structure.
void TestEmailCheck::agreesWithPatternOnAllShortTexts()
{
    const std::string alphabet = "a_.@-";
    const int maxLength = 7;
    std::string text;
    int checked = 0;
    for (int length = 0; length <= maxLength; ++length) {
        std::vector<int> digits(static_cast<std::size_t>(length), 0);
        for (;;) {
            text.assign(static_cast<std::size_t>(length), ' ');
            for (int i = 0; i < length; ++i)
                text[static_cast<std::size_t>(i)] = alphabet[static_cast<std::size_t>(digits[i])];
            if (isValidEmail(text) != referenceMatch(text))
                QFAIL(qPrintable(
                    QStringLiteral("disagreement on \"%1\"").arg(QString::fromStdString(text))));
            ++checked;
            int position = 0;
            while (position < length &&
                   ++digits[static_cast<std::size_t>(position)] == int(alphabet.size())) {
                digits[static_cast<std::size_t>(position)] = 0;
                ++position;
            }
            if (position == length)
                break;
        }
    }
    QCOMPARE(checked, 97656); // 5^0 + ... + 5^7
}

// Address-shaped texts from a fixed seed with up to three random edits each
// (insert, replace or delete a character), so that the generated texts sit on
// both sides of every rule.
void TestEmailCheck::agreesWithPatternOnGeneratedTexts()
{
    const std::string word = "aZ9_";
    const std::string noise = std::string("aZ9_..@@-+ \xc3") + std::string(1, '\0');
    std::mt19937 generator(20240611u);
    auto below = [&generator](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(generator);
    };
    auto run = [&](std::size_t minimum) {
        std::string text;
        for (std::size_t i = minimum + below(3); i > 0; --i)
            text += word[below(word.size())];
        return text;
    };

    int accepted = 0;
    const int total = 30000;
    for (int n = 0; n < total; ++n) {
        std::string text = run(1);
        if (below(2) == 0)
            text += below(2) == 0 ? '.' : '_';
        text += run(0) + "@" + run(1);
        for (std::size_t parts = 1 + below(3); parts > 0; --parts)
            text += "." + run(1);
        for (std::size_t edits = below(4); edits > 0; --edits) {
            const std::size_t at = below(text.size() + 1);
            const char c = noise[below(noise.size())];
            switch (below(3)) {
            case 0:
                text.insert(at, 1, c);
                break;
            case 1:
                if (at < text.size())
                    text[at] = c;
                break;
            default:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            }
        }
        const bool valid = isValidEmail(text);
        QVERIFY2(valid == referenceMatch(text),
                 qPrintable(QStringLiteral("disagreement on \"%1\"")
                                .arg(QString::fromUtf8(text.data(), int(text.size())))));
        accepted += valid ? 1 : 0;
    }
    QVERIFY(accepted > total / 10);
    QVERIFY(accepted < total - total / 10);
}

void TestEmailCheck::longInput()
{
    QVERIFY(!isValidEmail(std::string(100000, 'a')));
    QVERIFY(!isValidEmail(std::string(100000, 'a') + "@example"));
    QVERIFY(isValidEmail(std::string(100000, 'a') + "@example.com"));
    std::string manyParts = "joe@x";
    for (int i = 0; i < 50000; ++i)
        manyParts += ".y";
    QVERIFY(isValidEmail(manyParts));
}

QTEST_APPLESS_MAIN(TestEmailCheck)
#include "tst_emailcheck.moc"

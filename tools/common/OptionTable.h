#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kv {

// One option of a tool: the long name, the argument's name (empty: a
// switch), the help text, the value taken when it is not given (empty:
// none), and what the value does to the tool's options. A switch that is
// given has the value "true".
template <typename Options> struct OptionRow
{
    // Takes the value (nothing: not given) into options; false, with message
    // set, when it is not valid.
    using Take = std::function<bool(Options &options, const std::optional<QString> &value,
                                    QString &message)>;

    QString name;
    QString argument;
    QString help;
    QString defaultValue;
    Take take;

    QCommandLineOption option() const
    {
        QCommandLineOption option = argument.isEmpty() ? QCommandLineOption(name, help)
                                                       : QCommandLineOption(name, help, argument);
        if (!defaultValue.isEmpty())
            option.setDefaultValue(defaultValue);
        return option;
    }
};

template <typename Options> using OptionTable = std::vector<OptionRow<Options>>;

// Adds every row of the table to the parser, in the table's order, which is
// the order of --help.
template <typename Options>
void addOptions(QCommandLineParser &parser, const OptionTable<Options> &table)
{
    for (const OptionRow<Options> &row : table)
        parser.addOption(row.option());
}

// The long names of the table's options.
template <typename Options> QStringList optionNames(const OptionTable<Options> &table)
{
    QStringList names;
    for (const OptionRow<Options> &row : table)
        names.append(row.name);
    return names;
}

// Takes every row's value, as valueOf(row) gives it, into options, in the
// table's order; false at the first value that is not valid.
template <typename Options, typename ValueOf>
bool takeOptions(const OptionTable<Options> &table, ValueOf valueOf, Options &options,
                 QString &message)
{
    for (const OptionRow<Options> &row : table) {
        if (!row.take(options, valueOf(row), message))
            return false;
    }
    return true;
}

// The value of a row on the command line, else its default value.
template <typename Options>
std::optional<QString> commandLineValue(const QCommandLineParser &parser,
                                        const OptionRow<Options> &row)
{
    if (parser.isSet(row.name))
        return row.argument.isEmpty() ? QStringLiteral("true") : parser.value(row.name);
    if (!row.defaultValue.isEmpty())
        return row.defaultValue;
    return std::nullopt;
}

} // namespace kv

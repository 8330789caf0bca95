/*
 * Holds the command line as a flat token list and looks options up by exact match, without knowing
 * which tokens are values.
 */
#include "input_parser.h"

#include <QDebug>

InputParser::InputParser(int argc, char** argv, bool skipModeName) {
    // With two arguments or fewer, skipping leaves the list empty.
    for (int i = skipModeName ? 2 : 0; i < argc; ++i) tokens_.append(QString::fromUtf8(argv[i]));
}

bool InputParser::optionExists(const QString& option) const {
    return tokens_.contains(option);
}

QString InputParser::optionValue(const QString& option, int index) const {
    const qsizetype at = tokens_.indexOf(option);
    if (at < 0) {
        qWarning().noquote() << QStringLiteral("Cannot get value for unset option ") + option;
        return QString();
    }
    // For -q 50, index 0 gives 50.
    const qsizetype wanted = at + 1 + index;
    if (index < 0 || wanted >= tokens_.size()) {
        qWarning().noquote() << QStringLiteral("No value set for option ") + option;
        return QString();
    }
    return tokens_.at(wanted);
}

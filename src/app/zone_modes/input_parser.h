#pragma once
// The command-line tokens of a zone command mode: the arguments after the program name and the
// mode name, compared exactly. An option is a token equal to its name; its values follow it.

#include <QString>
#include <QStringList>

class InputParser {
public:
    // Tokens from argv[2] when skipModeName is set (the modes always set it), else from argv[0].
    InputParser(int argc, char** argv, bool skipModeName);

    bool optionExists(const QString& option) const;

    // The token index + 1 places after the first token equal to option; a null string (and a
    // warning in the log) when the option is absent or the list ends before that token.
    QString optionValue(const QString& option, int index = 0) const;

    const QStringList& tokens() const { return tokens_; }

private:
    QStringList tokens_;
};

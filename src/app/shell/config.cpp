/*
 * Keeps typed settings in memory by key and mirrors them in an XML file. load() fills the map from
 * the file, the getters look a value up by key and exact type, and the setters build a
 * config_value and pass it to store(), which checks the key and calls save(). When load() meets
 * broken XML it remembers the bytes of the file and the reason, and the next save() depends on
 * both. instance() creates and loads the shared object on first use, and the destructor saves once
 * more.
 */
#include "config.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtDebug>
#include <algorithm>
#include <limits>

#include "NFileCheck.h"
#include "NSaveFile.h"
#include "debug_trace.h"

namespace {

// Null until the first instance() call, and again after the shared object is destroyed.
config* the_instance = nullptr;

const QString root_element = QStringLiteral("Configurations");

// Inverse of config_value::type_name(): a type added to one needs its name in the other, or load()
// drops the values save() wrote. The result -1 covers a missing type attribute too.
int type_code_of(QStringView name) {
    if (name == u"string") return config_value::string;
    if (name == u"int") return config_value::integer;
    if (name == u"long") return config_value::long_integer;
    if (name == u"double") return config_value::real;
    if (name == u"bool") return config_value::boolean;
    return -1;
}

// A decimal number from the start of the text: blanks skipped, optional sign, digits up to the
// first other character; no digits give 0. Values beyond the int range are clamped.
int leading_int(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    qint64 value = 0;
    // One more than the largest int, so that the smallest int can still be reached: "-2147483648"
    // collects 2147483648 and is then negated. Capping at each digit also keeps the 64-bit value
    // from overflowing on long digit runs.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(limit, value * 10 + (text[i].unicode() - u'0'));
    if (negative) value = -value;
    // The positive side may still be one too large here: "2147483648" comes out as 2147483647.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A real number from the start of the text, read like leading_int; none gives 0.
double leading_double(const QString& text) {
    // The exponent counts only when it has digits, so "1.5e3mm" gives 1500 while "2e" gives 2. A
    // point needs a digit on at least one side: "5." and ".5" both match, "." does not.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch()) return 0.0;
    bool ok = false;
    // The C locale keeps the decimal point a point whatever the user's system settings are.
    const double value = QLocale::c().toDouble(m.captured(1), &ok);
    return ok ? value : 0.0;
}

// Keys become element names; one that isn't a valid name would make the file unreadable.
bool is_valid_element_name(const QString& key) {
    if (key.isEmpty()) return false;
    const QChar first = key.front();
    // A digit, '-' or '.' is allowed later in the name but not first: "size2" passes, "2size" does
    // not.
    if (!first.isLetter() && first != u'_') return false;
    for (const QChar c : key)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.') return false;
    return true;
}

}  // namespace

QString config_value::to_text() const {
    switch (type_code) {
        case string:
            return string_value;
        case integer:
        case long_integer:
            return QString::number(int_value);
        case real: {
            QString text;
            QTextStream stream(&text);
            // The stream's default format keeps six significant digits, so 3.14159265 is written
            // as 3.14159.
            stream << double_value;
            stream.flush();
            return text;
        }
        case boolean:
            // load() takes exactly "1" as true, so this text and the comparison there must change
            // together.
            return bool_value ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return QString();
    }
}

QString config_value::type_name(int type_code) {
    switch (type_code) {
        case string:
            return QStringLiteral("string");
        case integer:
            return QStringLiteral("int");
        case long_integer:
            return QStringLiteral("long");
        case real:
            return QStringLiteral("double");
        case boolean:
            return QStringLiteral("bool");
        default:
            return QStringLiteral("undefined");
    }
}

config::config(const QString& file_path, QObject* parent) : QObject(parent), m_file_path(file_path) {}

// The shared pointer is cleared only when it refers to this object; a later instance() call then
// builds a new one instead of returning a dangling pointer.
config::~config() {
    if (!save()) debug_trace("Couldn't save config file to: %s\n", qPrintable(m_file_path));
    if (the_instance == this) the_instance = nullptr;
}

QString config::default_file_path() {
    return QDir::home().absoluteFilePath(QStringLiteral(".vuo_skorbel.cnf"));
}

config* config::instance() {
    if (!the_instance) {
        the_instance = new config();
        // A failed load is only traced: the object stays in use with whatever values were read,
        // and the getters fall back to their defaults for the rest.
        if (!the_instance->load())
            debug_trace("Couldn't load config file from: %s\n", qPrintable(the_instance->file_path()));
    }
    return the_instance;
}

// Calls instance() right here, so the settings are created and loaded now if they were not yet.
// The deletion at quit runs the destructor, which writes the file a last time.
void config::delete_on_quit(QCoreApplication* app) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, instance(), &QObject::deleteLater);
}

// The type has to match exactly: a value stored as long is not found by get_int(), though both
// kinds use int_value. The pointer belongs to the map and is valid only until the key is stored
// again.
const config_value* config::find(const QString& key, int type_code) const {
    const auto it = m_values.find(key);
    if (it == m_values.end() || it->second->type_code != type_code) return nullptr;
    return it->second.get();
}

QString config::get_string(const QString& key, const QString& default_value) const {
    const config_value* v = find(key, config_value::string);
    return v ? v->string_value : default_value;
}

int config::get_int(const QString& key, int default_value) const {
    const config_value* v = find(key, config_value::integer);
    return v ? v->int_value : default_value;
}

bool config::get_bool(const QString& key, bool default_value) const {
    const config_value* v = find(key, config_value::boolean);
    return v ? v->bool_value : default_value;
}

// The three try_ getters leave out untouched when the key is absent or has another type, so a
// caller may set its default there beforehand.
bool config::try_get_string(const QString& key, QString& out) const {
    const config_value* v = find(key, config_value::string);
    if (v) out = v->string_value;
    return v != nullptr;
}

bool config::try_get_int(const QString& key, int& out) const {
    const config_value* v = find(key, config_value::integer);
    if (v) out = v->int_value;
    return v != nullptr;
}

bool config::try_get_bool(const QString& key, bool& out) const {
    const config_value* v = find(key, config_value::boolean);
    if (v) out = v->bool_value;
    return v != nullptr;
}

// A refused key changes neither the map nor the file. An accepted one replaces the earlier value
// together with its type, so after set_string() on a former int key get_int() returns its default.
void config::store(const QString& key, const config_value& value) {
    if (!is_valid_element_name(key)) {
        qWarning() << "config: ignoring a key that is no valid element name:" << key;
        return;
    }
    m_values[key] = std::make_unique<config_value>(value);
    ++pending_changes;
    // Counting from 0, a single change is enough to trigger the save.
    if (pending_changes > 0) {
        save();
        pending_changes = 0;
    }
}

void config::set_string(const QString& key, const QString& value) {
    config_value v;
    v.type_code = config_value::string;
    v.string_value = value;
    store(key, v);
}

void config::set_int(const QString& key, int value) {
    config_value v;
    v.type_code = config_value::integer;
    v.int_value = value;
    store(key, v);
}

void config::set_bool(const QString& key, bool value) {
    config_value v;
    v.type_code = config_value::boolean;
    v.bool_value = value;
    store(key, v);
}

bool config::save() {
    // A file that did not read to its end holds settings this store does not: before the first
    // save replaces it, it is kept beside it as it was found (and without that copy it stays).
    if (!m_unread_file.isEmpty()) {
        const QString aside = m_file_path + QStringLiteral(".damaged");
        QString error;
        if (!NSaveFile::save(aside, m_unread_file, &error)) {
            qWarning().noquote() << QStringLiteral(
                                        "The configuration file %1 is not replaced: it could not be read "
                                        "whole, and its copy %2 could not be written (%3)")
                                        .arg(QDir::toNativeSeparators(m_file_path),
                                             QDir::toNativeSeparators(aside), error);
            // Leaves before the save file is opened, so the original stays in place and the kept
            // bytes remain for another try at the next save.
            return false;
        }
        qWarning().noquote() << QStringLiteral(
                                    "The configuration file %1 could not be read whole (%2); it is kept as "
                                    "%3 and replaced by the settings that were read")
                                    .arg(QDir::toNativeSeparators(m_file_path), m_unread_reason,
                                         QDir::toNativeSeparators(aside));
        // From here on the file holds this store's own settings, so later saves must not overwrite
        // the copy.
        m_unread_file.clear();
    }
    // Written beside the old file and renamed over it, so a failed save leaves it whole.
    NSaveFile file(m_file_path);
    if (!file.open()) return false;

    QXmlStreamWriter writer(file.device());
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(root_element);
    // Each setting becomes one element: the int 640 under the key width gives an element width
    // with the type attribute "int" and the text 640. writeCharacters escapes characters such as
    // '<' and '&' in string values.
    for (const auto& [key, value] : m_values) {
        writer.writeStartElement(key);
        writer.writeAttribute(QStringLiteral("type"), config_value::type_name(value->type_code));
        writer.writeCharacters(value->to_text());
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();

    // A writer error has to reach the save file before commit(), whose result is what save()
    // returns.
    if (writer.hasError()) file.fail(QStringLiteral("The configuration could not be written"));
    return file.commit();
}

// Adds to the map without clearing it, and returns false with the values read so far still in
// place when the XML breaks off midway.
bool config::load() {
    QFile file(m_file_path);
    if (!NFileCheck::isRegularFile(m_file_path) || !file.open(QIODevice::ReadOnly)) return false;

    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        // The root is stepped into, not read as a setting: its child elements would make
        // readElementText() fail.
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() == root_element) continue;
        const QString key = reader.name().toString();
        const int type_code = type_code_of(reader.attributes().value(QStringLiteral("type")));
        // Reads on to the closing tag of the element; a nested element counts as an error and ends
        // the load.
        const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        // Checked before storing, so a value cut off in the middle never enters the map.
        if (reader.hasError()) break;

        config_value v;
        v.type_code = type_code;
        switch (type_code) {
            case config_value::string:
                v.string_value = text;
                break;
            case config_value::integer:
            case config_value::long_integer:
                // Long values share the int range: a larger number in the file is clamped, not
                // wrapped.
                v.int_value = leading_int(text);
                break;
            case config_value::real:
                v.double_value = leading_double(text);
                break;
            case config_value::boolean:
                v.bool_value = text == QStringLiteral("1");
                break;
            default:
                continue;  // unknown type names are dropped
        }
        // When a key occurs twice in the file, the later element wins.
        m_values[key] = std::make_unique<config_value>(v);
    }

    if (reader.hasError()) {
        debug_trace("Error loading config xml: %s\n", qPrintable(reader.errorString()));
        QString error = reader.errorString();
        // The final dot goes because save() puts the reason in brackets inside a sentence.
        if (error.endsWith(QLatin1Char('.'))) error.chop(1);
        m_unread_reason = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(error);
        // The reader has already moved through the file, so it is rewound to take all its bytes,
        // including the part after the error.
        if (file.seek(0)) m_unread_file = file.readAll();
        return false;
    }
    return true;
}

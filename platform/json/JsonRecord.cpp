/*
 * Keeps a record's fields in a QJsonObject behind a pointer and converts each typed value to and
 * from a JSON value. Integers go as JSON numbers, unsigned numbers as decimal strings, and
 * file-system names as a string or a one-field object of base64. Each getter looks its key up and
 * refuses a value of another JSON type, or one failing that type's checks, leaving out untouched.
 * ToLine and FromText move the whole object to and from compact JSON text.
 */
#include "platform/json/JsonRecord.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QUtf8StringView>

#include <limits>

namespace platform {

// Holds the Qt object so the header needs no Qt types; every constructor makes one, so m_fields is
// never null.
struct JsonRecord::Fields {
    QJsonObject object;
};

namespace {

// Converts with the explicit length, so a key holding a NUL byte is not cut short at it.
QString KeyOf(const std::string& key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// The one field of a name's bytes object.
constexpr char kBytesField[] = "bytes";

} // namespace

JsonRecord::JsonRecord() : m_fields(std::make_unique<Fields>()) {}
JsonRecord::~JsonRecord() = default;
// Copies the whole object into a new Fields rather than sharing the pointer, so two records never
// change each other.
JsonRecord::JsonRecord(const JsonRecord& other) : m_fields(std::make_unique<Fields>(*other.m_fields)) {}
JsonRecord& JsonRecord::operator=(const JsonRecord& other) {
    *m_fields = *other.m_fields;
    return *this;
}

void JsonRecord::SetText(const std::string& key, const std::string& value) {
    m_fields->object.insert(KeyOf(key),
                            QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void JsonRecord::SetInteger(const std::string& key, std::int64_t value) {
    m_fields->object.insert(KeyOf(key), QJsonValue(static_cast<qint64>(value)));
}

void JsonRecord::SetUnsigned(const std::string& key, std::uint64_t value) {
    // qint64 cannot hold values above its maximum, such as the unsigned maximum, so the number
    // goes as decimal text and Unsigned parses it back.
    m_fields->object.insert(KeyOf(key), QString::number(static_cast<qulonglong>(value)));
}

void JsonRecord::SetName(const std::string& key, std::string_view bytes) {
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Valid UTF-8 goes as a plain string, which reads back byte for byte. Other bytes would turn
    // into U+FFFD in a QString, so they are wrapped as base64 instead.
    if (QUtf8StringView(raw).isValidUtf8()) {
        m_fields->object.insert(KeyOf(key), QString::fromUtf8(raw));
        return;
    }
    QJsonObject encoded;
    encoded.insert(QLatin1String(kBytesField), QString::fromLatin1(raw.toBase64()));
    m_fields->object.insert(KeyOf(key), encoded);
}

bool JsonRecord::Name(const std::string& key, std::string& out) const {
    const QJsonValue value = m_fields->object.value(KeyOf(key));
    if (value.isString()) {
        out = value.toString().toStdString();
        return true;
    }
    // Only a string or the bytes object is a name; numbers, arrays, null and a missing key are
    // refused.
    if (!value.isObject()) return false;
    const QJsonObject encoded = value.toObject();
    const QJsonValue bytes = encoded.value(QLatin1String(kBytesField));
    if (encoded.size() != 1 || !bytes.isString()) return false;
    const QString text = bytes.toString();
    // Base64 is ASCII, so any wider character refuses the value before toLatin1 could turn it into
    // other bytes.
    for (const QChar c : text)
        if (c.unicode() > 0x7f) return false;
    const QByteArray base64 = text.toLatin1();
    // With AbortOnBase64DecodingErrors, malformed text gives a failed result rather than a
    // best-effort decode. The check below also refuses text that decodes but differs from what
    // toBase64 writes, as "/x==" does beside "/w==" for the byte 0xFF.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // One spelling for each name: the canonical encoding of what it decodes to.
    if (!decoded || decoded.decoded.toBase64() != base64) return false;
    out.assign(decoded.decoded.constData(), static_cast<std::size_t>(decoded.decoded.size()));
    return true;
}

bool JsonRecord::Text(const std::string& key, std::string& out) const {
    const QJsonValue value = m_fields->object.value(KeyOf(key));
    if (!value.isString()) return false;
    out = value.toString().toStdString();
    return true;
}

bool JsonRecord::Integer(const std::string& key, std::int64_t& out) const {
    const QJsonValue value = m_fields->object.value(KeyOf(key));
    // isDouble is true for every JSON number, whole or not, so fractions and out-of-range values
    // must be caught below.
    if (!value.isDouble()) return false;
    // A number that is no whole number in range gives the default back:
    // two defaults tell it from a value equal to one of them.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    // For example, 1.5 gives the minimum with the first default and the maximum with the second,
    // so it is refused. The qint64 minimum itself comes back as itself both times and is kept.
    if (low != value.toInteger(std::numeric_limits<qint64>::max())) return false;
    out = static_cast<std::int64_t>(low);
    return true;
}

bool JsonRecord::Unsigned(const std::string& key, std::uint64_t& out) const {
    const QJsonValue value = m_fields->object.value(KeyOf(key));
    if (!value.isString()) return false;
    const QString text = value.toString();
    // Decimal digits alone: no sign, no blank, no leading zero but "0".
    if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text.front() == u'0')) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    bool ok = false;
    // A twenty-digit text above that maximum still passes the checks above, and toULongLong then
    // reports the overflow through ok.
    const qulonglong n = text.toULongLong(&ok, 10);
    if (!ok) return false;
    out = static_cast<std::uint64_t>(n);
    return true;
}

bool JsonRecord::Has(const std::string& key) const {
    return m_fields->object.contains(KeyOf(key));
}

std::vector<std::string> JsonRecord::Keys() const {
    std::vector<std::string> keys;
    for (const QString& key : m_fields->object.keys())
        keys.push_back(key.toStdString());
    return keys;
}

std::string JsonRecord::ToLine() const {
    return QJsonDocument(m_fields->object).toJson(QJsonDocument::Compact).toStdString();
}

// On any failure out is left as it was. On success its whole object is replaced, so fields it held
// before are dropped.
bool JsonRecord::FromText(std::string_view text, JsonRecord& out) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    out.m_fields->object = document.object();
    return true;
}

} // namespace platform

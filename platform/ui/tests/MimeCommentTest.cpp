// The file dialog's type names in the toolkit language: the comment of a MIME
// type for a language, read from the type's file of the shared MIME database,
// and the reader against damaged files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>
#include <random>
#include <string>

#include "platform/ui/windows/UiInternal.h"

namespace {

const std::string kTypeFile = R"(<?xml version="1.0" encoding="utf-8"?>
<mime-type xmlns="http://www.freedesktop.org/standards/shared-mime-info" type="application/x-run">
  <comment>run file</comment>
  <comment xml:lang="de">Lauf-Datei</comment>
  <comment xml:lang="ja">走行ファイル</comment>
  <comment xml:lang="pt">arquivo de corrida</comment>
  <comment xml:lang="pt_BR">arquivo de volta</comment>
  <glob pattern="*.zoz"/>
</mime-type>
)";

QString CommentOf(const std::string& bytes, const QLocale& locale) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return platform::ui::MimeCommentInLanguage(buffer, locale);
}

TEST(MimeComment, TheLanguagesCommentOrNone) {
    const struct {
        QLocale locale;
        const char* comment;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "Lauf-Datei"},
        {QLocale(QLocale::Japanese, QLocale::Japan),
         "\xE8\xB5\xB0\xE8\xA1\x8C\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil),
         "arquivo de volta"}, // the country's before the language's
        {QLocale(QLocale::Portuguese, QLocale::Portugal), "arquivo de corrida"},
        {QLocale(QLocale::Finnish, QLocale::Finland), ""}, // none: the toolkit's comment is taken
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommentOf(kTypeFile, c.locale).toStdString(), c.comment) << c.locale.name().toStdString();
}

// Damaged files give a comment or none, never a crash or a hang: bytes
// changed, cut short, and the structure tampered with (tags left open,
// comments nested, attributes doubled, entities undefined).
TEST(MimeComment, DamagedFilesGiveACommentOrNone) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const std::string tampered[] = {
        "<mime-type><comment xml:lang=\"de\">Lauf",
        "<mime-type><comment xml:lang=\"de\"><comment xml:lang=\"de\">innen</comment></comment></mime-type>",
        "<mime-type><comment xml:lang=\"de\" xml:lang=\"ja\">doppelt</comment></mime-type>",
        "<mime-type><comment xml:lang=\"de\">&undefined;</comment></mime-type>",
        "<comment xml:lang=\"de\"><![CDATA[Lauf]]></comment>",
        "<mime-type><comment xml:lang=\"de\">" + std::string(100000, 'x') + "</comment></mime-type>",
        "",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"latin1\"?><comment xml:lang=\"de\">\xE4</comment>",
    };
    for (const std::string& file : tampered)
        EXPECT_LE(CommentOf(file, german).size(), static_cast<qsizetype>(file.size())) << file.substr(0, 80);
    std::mt19937 random(53);
    for (int round = 0; round < 2000; ++round) {
        std::string file = kTypeFile;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = random() % file.size();
            switch (random() % 3) {
            case 0:
                file[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                file.erase(at, 1 + random() % 16);
                break;
            default:
                file.insert(at, std::string(1 + random() % 4, "<>/\"=&"[random() % 6]));
                break;
            }
            if (file.empty()) file = "<";
        }
        if (round % 10 == 0) file.resize(random() % file.size());
        EXPECT_LE(CommentOf(file, german).size(), static_cast<qsizetype>(file.size())) << round;
    }
}

} // namespace

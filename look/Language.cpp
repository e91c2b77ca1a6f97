#include "look/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/Translation.h"

namespace wendrix {

bool KnownLanguage(const std::string& language) { return language == "ja" || language == "en"; }

bool InstallInterfaceLanguage(const std::string& language) {
  if (!KnownLanguage(language)) return false;
  static QTranslator qtJapanese;
  static QTranslator ownTexts;
  QCoreApplication::removeTranslator(&qtJapanese);
  QCoreApplication::removeTranslator(&ownTexts);
  if (language == "ja") {
    // Qt's own dialogs and buttons speak English by themselves, Japanese with the translation
    // installed with Qt, or the one in "translations" beside the program (the Windows zip,
    // whose Qt is built into the program).
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    if (qtJapanese.load(japanese, "qtbase", "_",
                        QCoreApplication::applicationDirPath() + "/translations") ||
        qtJapanese.load(japanese, "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(&qtJapanese);
    }
    InstallTranslation({"ja", nullptr});
    return true;
  }
  // The programs' own texts: the Japanese text is the key; the translations are built into the
  // programs (translations/).
  if (!ownTexts.load(
          QString(":/translations/wendrix_%1.qm").arg(QString::fromStdString(language)))) {
    InstallTranslation({"ja", nullptr});
    return false;
  }
  QCoreApplication::installTranslator(&ownTexts);
  InstallTranslation({language, [](const char* context, const std::string& source) {
                        return QCoreApplication::translate(context, source.c_str()).toStdString();
                      }});
  return true;
}

}  // namespace wendrix

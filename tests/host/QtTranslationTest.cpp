// The program carries its Russian translation; a locale with language and country finds
// it by the language alone, and a language it does not carry finds nothing.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

TEST(QtTranslation, TheRussianTranslationIsCarriedAndFoundForRuRu)
{
    struct Case {
        const char* locale;
        bool found;
    } cases[] = {{"ru_RU", true}, {"ru", true}, {"de", false}, {"C", false}};
    for (const Case& c : cases) {
        QTranslator translator;
        EXPECT_EQ(translator.load(QString("ovrix_") + c.locale, ":/translations"), c.found) << c.locale;
    }

    QTranslator russian;
    ASSERT_TRUE(russian.load("ovrix_ru_RU", ":/translations"));
    QCoreApplication::installTranslator(&russian);
    EXPECT_EQ(QCoreApplication::translate("ChoosePlatformDialog", "Set as default").toStdString(),
              "Использовать по умолчанию");
    QCoreApplication::removeTranslator(&russian);
    EXPECT_EQ(QCoreApplication::translate("ChoosePlatformDialog", "Set as default").toStdString(), "Set as default");
}

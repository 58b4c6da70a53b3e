#pragma once

#include "SourceDir.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QtTest>
#include <functional>

// The delivered English texts as a window's translator, so that a test reads the messages with their
// values in place: a key (blanks around it kept) becomes its English text, anything else stays itself.
// A language file that cannot be read fails the test.
inline std::function<QString(const QString&)> englishTexts()
{
    QFile lang(QStringLiteral(SORVENA_SOURCE_DIR "/data/lang/english.lng"));
    if (!lang.open(QIODevice::ReadOnly))
        QTest::qFail("the delivered English texts cannot be read", __FILE__, __LINE__);
    QHash<QString, QString> texts;
    for (const QByteArray& line : lang.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (line.startsWith('[') && eq > 0)
            texts.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return [texts](const QString& text) {
        const QString key = text.trimmed();
        return texts.contains(key) ? QString(text).replace(key, texts.value(key)) : text;
    };
}

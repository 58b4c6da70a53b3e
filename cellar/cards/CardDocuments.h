#pragma once

#include <QByteArray>
#include <QString>

// The rich-text documents kept per producer and per supplier in the "archivi" folder under the
// working folder, one per name key. No widgets: the card window shows the outcome and opens the file.
class CardDocuments
{
public:
    enum class Outcome {
        NoKey,         // the name has no ASCII letter or digit: nothing to do
        Found,         // an existing document
        Created,       // a new document holding the name
        MissingFolder, // "archivi" is not there
        CannotWrite,   // the new document could not be written
    };
    struct Result
    {
        Outcome outcome = Outcome::NoKey;
        QString path; // the document, or the folder/file that failed
    };

    explicit CardDocuments(const QString& workingFolder);

    // The name's ASCII letters and digits, in order, taken byte by byte over its UTF-8 form.
    static QString solo_alfanumerici(const QString& name);
    // An RTF document whose only paragraph is the text; non-ASCII characters as Unicode escapes.
    static QByteArray rtfDocument(const QString& text);

    QString folder() const;
    // "archivi/" + key + ".rtf" under the working folder.
    QString pathFor(const QString& key) const;
    // The existing document of the key, its file name compared without regard to case; empty if none.
    QString find(const QString& key) const;
    // Finds the name's document, creating it when there is none.
    Result open(const QString& name) const;

private:
    QString m_working;
};

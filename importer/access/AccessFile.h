#pragma once

#include <QString>

#include <string>
#include <vector>

// An Access (Jet 3 or Jet 4) file opened for reading through the system's mdbtools library. The
// signature, version and size are checked before the library sees the file.
class AccessFile
{
public:
    enum class Signature { NotAccess, Jet3, Jet4, Newer, Unreadable };

    // What the first bytes of the file say; reads no more than its header.
    static Signature signatureOf(const QString& path);
    static bool isAccessFile(const QString& path)
    {
        return signatureOf(path) != Signature::NotAccess && signatureOf(path) != Signature::Unreadable;
    }

    // Throws AccessError naming the file and what is wrong.
    explicit AccessFile(const QString& path);
    ~AccessFile();
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    bool isJet4() const { return m_jet4; }
    int codePage() const;
    // The library's handle (its types cannot be declared ahead: they are unnamed structures).
    void* handle() const { return m_mdb; }
    const QString& path() const { return m_path; }

    // The user table of that name, compared without regard to case; null when there is none.
    void* table(const std::string& name) const; // the library's catalogue entry
    std::vector<std::string> tableNames() const;

    // "the file NAME" for messages.
    std::string describe() const;

private:
    void checkProperties();

    QString m_path;
    void* m_mdb = nullptr;
    bool m_jet4 = false;
};

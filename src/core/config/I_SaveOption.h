// Option files ("option.xml", "buy.xml", the localisation tables): a reader
// creates a private "SaveOption" instance, loads the file, reads or changes
// keys such as "set.language" and releases the instance. The user's options
// ("user_option.xml") are the exception: one instance, shared by every module
// (core/config/UserOptions.h), so that no module saves an older copy.
#pragma once

class I_SaveOption {
public:
    // Reads the XML file, replacing the tree. False when the file cannot be
    // read, or is not well-formed or nested too deep (then it is renamed aside
    // to "<file>.bad", or "<file>.bad.2" and so on when earlier copies are
    // there, reported to the log, and the tree keeps what it held).
    virtual bool load(const wchar_t* path) = 0;
    // Empty text for an absent key. The pointer stays valid until the next
    // getString on this instance from the same thread.
    virtual const wchar_t* getString(const wchar_t* key) = 0;
    virtual int setString(const wchar_t* key, const wchar_t* value) = 0;
    // 0 when absent or not a whole number.
    virtual int getInt(const wchar_t* key) = 0;
    virtual int setInt(const wchar_t* key, int value) = 0;
    virtual double getFloat(const wchar_t* key) = 0;
    virtual int setFloat(const wchar_t* key, double value) = 0;
    // Writes the tree back to the loaded path (atomically, keeping the old
    // file's permissions); 1, or 0 on failure. A file that exists but could
    // not be read by the last load is never overwritten: 0, and the log says so.
    virtual int save() = 0;
    // Removes every root-level child named exactly `key` (not split at ".").
    virtual int removeKey(const wchar_t* key) = 0;
    virtual ~I_SaveOption() = default;
};

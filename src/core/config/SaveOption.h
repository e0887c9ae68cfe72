// The option-file module "SaveOption": one XML file in a wide property tree.
// One instance may be shared between threads (the user's options are): every
// call takes the instance's lock.
#pragma once

#include "core/config/I_SaveOption.h"

#include <boost/property_tree/ptree.hpp>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SaveOption : public I_SaveOption {
public:
    SaveOption() = default;

    bool load(const wchar_t* path) override;
    const wchar_t* getString(const wchar_t* key) override;
    int setString(const wchar_t* key, const wchar_t* value) override;
    int getInt(const wchar_t* key) override;
    int setInt(const wchar_t* key, int value) override;
    double getFloat(const wchar_t* key) override;
    int setFloat(const wchar_t* key, double value) override;
    int save() override;
    int removeKey(const wchar_t* key) override;

    // A file whose root element has another name is damaged (set aside by load).
    void requireRoot(const std::wstring& name) { requiredRoot_ = name; }
    // Whether the key names an element of the tree.
    bool has(const wchar_t* key);
    // The dotted keys of every element that holds a value (no children).
    std::vector<std::wstring> valueKeys();
    // The last load found the file damaged and moved it aside.
    bool wasSetAside() const { return setAside_; }

private:
    std::string path_; // UTF-8; empty until a load was given a usable path
    // The file at path_ exists but could not be read (or set aside): a save
    // would lose what it holds, so saves are refused (the load said so).
    bool keepOff_ = false;
    bool setAside_ = false;
    std::wstring requiredRoot_; // empty: any root
    // A failed save was reported; the next failure is not, until a save works.
    bool saveFailureSaid_ = false;
    boost::property_tree::wptree tree_;
    // getString's answer, one buffer per calling thread, so a text read on one
    // thread is not rewritten by a read on another.
    std::map<std::thread::id, std::wstring> lastStrings_;
    std::mutex mutex_;
};

// The secure store, the desktop's keychain: generic passwords (tokens, device
// identifiers) kept by (service, account). Each service is one file of mode
// 0600 in a folder of the user's own beside the data folder, so removing the
// data folder (a reinstall) keeps them. Values are secrets: never log them.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class I_SecureStore {
public:
    // Nothing when there is no such item, or when the store cannot be read.
    virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;
    // Adds the item or updates it. False when it was not stored: the store
    // cannot be written, or its file is there but cannot be read (it is then
    // left as it is, rather than replaced by one holding only this item).
    virtual bool write(const std::string& service, const std::string& account, const std::string& value) = 0;
    // True when the item is gone (also when there was none).
    virtual bool remove(const std::string& service, const std::string& account) = 0;
    virtual ~I_SecureStore() = default;
};

class FileSecureStore : public I_SecureStore {
public:
    explicit FileSecureStore(std::string dir);
    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    bool write(const std::string& service, const std::string& account, const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;

    // A service's file: service names are letters, digits, ".", "_" and "-"
    // (not starting with "."), at most 128 of them; "" for any other name.
    std::string servicePath(const std::string& service) const;

private:
    std::string dir_;
};

// The store's folder: the data folder's path with "-keychain" appended
// (~/.local/share/cubeclient-keychain by default).
std::string secureStoreDir();

// The process's store: the one set by setSecureStore, else a file store in
// secureStoreDir() (made anew when the data folder changes).
std::shared_ptr<I_SecureStore> secureStore();
// Replaces the process's store (tests); null goes back to the file store.
void setSecureStore(std::shared_ptr<I_SecureStore> store);

} // namespace platform

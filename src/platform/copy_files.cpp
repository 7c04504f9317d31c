#include "platform/copy_files.h"

#include <random>
#include <utility>

namespace arvento::platform {

namespace {

constexpr std::string_view kLeftoverPrefix = ".~arvento-";
constexpr std::size_t kRandomPart = 6;
constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

std::string copyTemporaryName()
{
    thread_local std::mt19937_64 generator {std::random_device {}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kNameCharacters - 2);
    std::string name(kLeftoverPrefix);
    for (std::size_t i = 0; i < kRandomPart; ++i)
        name += kNameCharacters[pick(generator)];
    return name;
}

BackupFolder::~BackupFolder()
{
    close();
}

BackupFolder::BackupFolder(BackupFolder&& other) noexcept
    : fd_(other.fd_)
    , path_(std::move(other.path_))
{
    other.fd_ = -1;
}

BackupFolder& BackupFolder::operator=(BackupFolder&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

bool BackupFolder::isOpen() const
{
    return fd_ >= 0;
}

BackupTarget backupTarget(const std::string& path)
{
    return lookAtBackup(path).target;
}

bool isCopyLeftoverName(std::string_view name)
{
    if (name.size() != kLeftoverPrefix.size() + kRandomPart || !name.starts_with(kLeftoverPrefix))
        return false;
    for (char c : name.substr(kLeftoverPrefix.size()))
        if (!isNameCharacter(c))
            return false;
    return true;
}

} // namespace arvento::platform

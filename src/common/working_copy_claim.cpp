#include "common/working_copy_claim.h"

#include "common/errors.h"
#include "common/result_folder.h"
#include "platform/file_identity.h"
#include "platform/folder_lock.h"
#include "platform/system_error_text.h"

namespace qen {

struct WorkingCopyClaim::Held {
    platform::FolderLock lock;
    platform::FileIdentity folder;
};

WorkingCopyClaim::WorkingCopyClaim() = default;
WorkingCopyClaim::~WorkingCopyClaim() = default;

void WorkingCopyClaim::claim(const ResultFolder& folder)
{
    if (folder.text().isEmpty())
        return;
    const std::string path = folder.text().toStdString();
    const std::optional<platform::FileIdentity> identity = platform::fileIdentity(path);
    if (!identity)
        return; // nobody can have a working copy open in it
    if (held_ && held_->folder == *identity)
        return; // by whatever path
    auto held = std::make_unique<Held>();
    held->folder = *identity;
    bool busy = false;
    const std::error_code error = held->lock.tryLock(path, busy);
    if (error == std::errc::not_supported) {
        // A share that takes no locks: the engine's own lock is all there is.
        held_.reset();
        return;
    }
    if (error)
        throw Error(QStringLiteral("Không khóa được thư mục %1 cho cửa sổ này: %2")
                        .arg(folder.text(), QString::fromStdString(platform::systemText(error))));
    if (busy && !platform::fileIdentity(folder.workingCopy().toStdString()))
        // The other window makes packages for many units there.
        throw Error(QStringLiteral("Thư mục %1 đang được một cửa sổ khác của chương trình dùng. Hãy đợi cửa sổ đó làm "
                                   "xong, hoặc chọn thư mục khác; ở đây chưa có gì thay đổi.")
                        .arg(folder.text()));
    if (busy)
        throw Error(QStringLiteral("File %1 đang mở trong một cửa sổ khác của chương trình. Hãy làm tiếp trong cửa sổ "
                                   "đó, hoặc đóng cửa sổ đó rồi làm lại; ở đây chưa có gì thay đổi.")
                        .arg(folder.workingCopy()));
    held_ = std::move(held);
}

bool WorkingCopyClaim::holds(const ResultFolder& folder) const
{
    if (!held_ || folder.text().isEmpty())
        return false;
    const std::optional<platform::FileIdentity> identity = platform::fileIdentity(folder.text().toStdString());
    return identity && held_->folder == *identity;
}

bool WorkingCopyClaim::inPlace() const
{
    return !held_ || held_->lock.inPlace();
}

void WorkingCopyClaim::release()
{
    held_.reset();
}

} // namespace qen

/*
 * Holds one pixel size and its selected flag. Setting the flag runs the owner's callback after the
 * notification, and skips it when SetAndNotify reports no change.
 */
#include "gui/icon_size_option.h"

#include "gui/notify_property.h"

#include <utility>

namespace facetry {

IconSizeOption::IconSizeOption(std::uint32_t size, bool isSelected, std::function<void()> onChanged, QObject* parent)
    : QObject(parent), size_(size), isSelected_(isSelected), onChanged_(std::move(onChanged))
{
}

QString IconSizeOption::DisplayName() const
{
    return QString::number(size_) + QStringLiteral("px");
}

void IconSizeOption::SetIsSelected(bool value)
{
    if (SetAndNotify(this, isSelected_, value, &IconSizeOption::IsSelectedChanged) && onChanged_) {
        onChanged_();
    }
}

}  // namespace facetry

#include "TItemAdapter.h"

#include "TGrafPrvek.h"
#include "TItem.h"
#include "TPin.h"
#include "TPrototypItem.h"

namespace qx {

bool needsStorage(const TItem& item)
{
    if (!item.prototype->isVar || !item.alias.empty())
        return true;
    return item.pin && (item.pin->target || !item.pin->incoming.empty());
}

std::string TItemAdapter::name() const { return item_.Name(); }
std::string TItemAdapter::elementName() const { return item_.owner->Name(); }
int32_t TItemAdapter::bitAddress() const { return item_.Address(); }
int32_t TItemAdapter::width() const { return item_.Size(); }
int32_t TItemAdapter::count() const { return item_.prototype->array; }
int32_t TItemAdapter::value() const { return item_.CurrentValue(); }
int32_t TItemAdapter::formatCode() const { return item_.Format(); }
bool TItemAdapter::used() const { return needsStorage(item_); }
bool TItemAdapter::constant() const { return item_.IsConst(); }

bool TItemAdapter::wired() const
{
    if (item_.Address() == -1)
        return false;
    const TPin* pin = item_.pin;
    return !pin || pin->target || !pin->incoming.empty();
}

std::optional<AsmFeed> TItemAdapter::feed() const
{
    const TPin* pin = item_.pin;
    if (!item_.Input() || !pin || !pin->target)
        return std::nullopt;
    AsmFeed feed;
    feed.width = pin->target->SignalSize();
    const int32_t address = pin->target->SignalAddress();
    feed.bitOffset = address >= 0 ? address & 7 : 0;
    feed.isSigned = pin->target->SignalFormat() < 0;
    return feed;
}

} // namespace qx

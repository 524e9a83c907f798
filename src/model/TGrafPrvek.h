#pragma once
// An element: a placed instance of a library module, with one item instance
// per prototype item and one pin per prototype pin (pin i is bound to item i).

#include "TPrvek.h"
#include "TTokens.h"

#include <memory>
#include <string>
#include <vector>

namespace qx {

class TItem;
class TPin;
class TPrototyp;
struct TCodeSection;
enum class TSectionKind;

class TGrafPrvek : public TPrvek {
public:
    TGrafPrvek(TSchema& sheet, const TPrototyp& prototype);
    ~TGrafPrvek() override;

    // Builds items, mappings and pins and places the element at (px, py).
    void Create(int32_t px, int32_t py);
    // Applies the presets of one of the prototype's aliases.
    void ApplyAlias(const std::string& aliasName);

    std::string KindName() const override { return "TPrvek"; }
    std::string Name() const override;
    void SnapPosition(int32_t& px, int32_t& py) const override;
    void AfterMove() override;
    void OnShown() override;
    void OnHidden() override;
    void Activate(const std::string& command) override;
    void Detach() override;

    // From the last item to the first: the item whose prototype item has
    // this name or alias; nullptr for none.
    TItem* FindItem(const std::string& name) const;
    int32_t ItemIndex(const TItem* item) const;
    int32_t PinIndex(const TPin* pin) const;
    // Names in expressions evaluated for the element are its items' current
    // values; an unknown name raises "Unknown item name:" + name.
    NameResolver Resolver() const;

    // The label text of the lower (false) or upper (true) label item: name
    // or alias, "=", the formatted current value and a blank; empty when the
    // label item is not set. Raises what reading the value raises.
    std::string LabelText(bool upper) const;

    // Lists of the prototype used by compilation.
    const std::vector<std::string>& GlobalExclude() const;
    const std::vector<std::string>& GlobalDemand() const;
    const std::vector<std::string>& LocalExclude() const;
    const std::vector<std::string>& LocalDemand() const;
    const std::vector<TCodeSection>& Sections(TSectionKind kind) const;

    const TPrototyp* prototype;
    int32_t lowerLabel = -1;
    int32_t upperLabel = -1;
    std::vector<std::unique_ptr<TItem>> items;
    std::vector<std::unique_ptr<TPin>> pins;

private:
    void applyMappings();
};

} // namespace qx

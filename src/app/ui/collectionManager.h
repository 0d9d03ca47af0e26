// Sticker collections (`collectionManager`): a collection drawn as a row of
// sticker pictures on a dark panel, the stickers the child does not own greyed
// with the UI kit's `delight` filter (registered as "filter.custom.delight");
// the row of a won sticker; and a collection group (one content entry of type
// "collections") with its title and every collection one below the other.
//
// A collection group entry:
//   {"items": "items.Quendor.pack1",                  // the pack: the group's title
//    "collections": [{"itemset": "items.Quendor.pack1",
//                     "name": {"en": "First stickers", "fr": "..."},
//                     "items": ["apple", "ball", ...]}]}
// Item "apple" of that collection is the sticker "items.Quendor.pack1.apple",
// pictured by "<contentPath>/items/Quendor/pack1/apple.png" (the resources,
// then the content folder), labelled _t("apple") and spoken by
// "<contentPath>/loc/common/<interface language>/apple.mp3".
//
// Ids and names from content become paths only when every part passes
// safeComponent (app/core/contentServices.h); anything else is left out with
// a log line.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display.h"
#include "engine/files.h"
#include "engine/value.h"

namespace app::collectionManager {

inline constexpr const char* kFilterName = "filter.custom.delight";
inline constexpr double kPanelHeight = 250;
inline constexpr double kItemStep = 150;  // from one item to the next
inline constexpr double kPictureWidth = 125;

// A sticker item id "items.<licence>.<id>.<name>": exactly four parts, the
// first "items", each a safe path component. Nothing for any other text.
struct StickerId {
    std::string licence, id, name;
    std::string pack() const { return "items." + licence + "." + id; }
    std::string full() const { return pack() + "." + name; }
};
std::optional<StickerId> parseStickerId(std::string_view text);
// The same rule for a pack's full id "items.<licence>.<id>" and an item name.
std::optional<StickerId> parsePackId(std::string_view text);  // name left empty
bool safeItemName(std::string_view name);

// Where a sticker's picture is: "<contentPath>/items/<licence>/<id>/<name>.png"
// in the resources, else in the content folder; nothing when in neither.
struct Found {
    std::string path;
    engine::BaseDir base;
};
std::optional<Found> stickerPicture(const StickerId& sticker);

// One sticker of a row: its picture (`img`, a grey square when the picture is
// missing), its label and its name (`id`).
class CollectionItem : public engine::Group {
  public:
    engine::DisplayObjectRef img;
    std::string id;
    bool effected = false;  // greyed
    std::string word;       // the spoken word's path
};

// A drawn collection: origin at the centre of its panel.
class CollectionRow : public engine::Group {
  public:
    std::map<std::string, std::shared_ptr<CollectionItem>> items;  // by name
    std::shared_ptr<CollectionItem> item;  // the won sticker's (drawItemCollection)
    double panelWidth = 0;
};

// Greys an item's picture (desaturated, lightened by kGreyLighten) unless it is
// already. A lighter grey washes a picture out to white, and the child can no
// longer make out the sticker still to win.
inline constexpr double kGreyLighten = 0.15;
void grey(CollectionItem& item);

// width 0: 85% of the screen width. Nothing (and a log line) for a record
// whose itemset is not a safe pack id.
std::shared_ptr<CollectionRow> drawCollection(const engine::Value& record, double width = 0);
// The first collection (groups in the content manager's order) that lists the
// sticker, with that sticker greyed even when owned; nothing when none lists
// it or the id is not a sticker id.
std::shared_ptr<CollectionRow> drawItemCollection(const std::string& itemId, double width = 0);
// The group's title and its collections, positioned by its top centre. The
// title is the texts of its pack's licence and id, or the `packTitle` (a text
// or one per language) that albumGroups gives a group of its own making.
std::shared_ptr<engine::Group> drawCollectionGroup(const engine::Value& group, double width = 0);

// The first collection record (groups in the content manager's order) that
// lists the sticker; nil when none does.
engine::Value findCollection(const StickerId& sticker);

// The collection group entries, in the content manager's order.
std::vector<engine::Value> collectionGroups();

// What the album shows, so that every sticker the child owns is in it: each
// collection group (a copy), completed by rows of its pack's owned stickers
// that none of its collections lists, then one group per other pack of owned
// stickers, titled by the pack's own entry. Such rows hold at most as many
// stickers as fit in `width` (0: 85% of the screen width).
std::vector<engine::Value> albumGroups(double width = 0);

}  // namespace app::collectionManager

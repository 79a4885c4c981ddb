// SimHost: scene and services of the Layout stand-in (its command evaluator is
// in sim_evaluator.cpp).
#include "sim/sim_host.h"

#include "sim/sim_text.h"

#include <algorithm>
#include <cassert>

// Holds a scene of objects, lights, cameras and bones in one vector and hands out pointer-shaped
// IDs that encode each item's type and index. The service tables given to the module are plain
// function pointers that reach the scene through the static active host; each new host makes
// itself active. Message calls are recorded and answered from a queue of scripted answers, and
// name lookups are logged and answered from a map of services. The selection is a null-terminated
// list with room in front, whose data pointer is republished through interfaceInfo after every
// change.
SimHost *SimHost::active = nullptr;

namespace {

// Item IDs look like the host's handles: the type in the top nibble as Layout
// numbers items (1 object, 2 light, 3 camera, 4 bone), letters in the hex form,
// and on a 64-bit build high bits set so that every digit of "%x" matters.
constexpr std::uintptr_t idMarker = 0x0a000000u;
// The low 24 bits carry the item's index in items.
constexpr std::uintptr_t idIndexMask = 0x00ffffffu;
#if UINTPTR_MAX > 0xffffffffu
// indexOf requires the upper 32 bits to equal this exactly. For an item of type value 0 at index
// 5, idOf gives 0x00007fed1a000005 on a 64-bit build and 0x1a000005 on a 32-bit one.
constexpr std::uintptr_t idHighBits = static_cast<std::uintptr_t>(0x00007fedull << 32);
#else
constexpr std::uintptr_t idHighBits = 0;
#endif

// The host's services take no host argument: they work on the active host,
// which a test or tool must have made before it lets the module call them.
SimHost &host() {
    // Every service below comes through here, so a host must be constructed, and still alive,
    // before the module calls any of them.
    assert(SimHost::active != nullptr);
    return *SimHost::active;
}

// ---- "Info Messages 2" ----

void recordMessage(const char *kind, const char *title, const char *text, const char *text2, int answer) {
    SimHost &h = host();
    ++h.hostCalls;
    // A null title is stored as empty; plain messages record an answer of 0.
    h.messages.push_back({kind, title != nullptr ? title : "", textOf(text), textOf(text2), answer});
}
void messageInfo(const char *text, const char *text2) { recordMessage("info", nullptr, text, text2, 0); }
void messageError(const char *text, const char *text2) { recordMessage("error", nullptr, text, text2, 0); }
void messageWarning(const char *text, const char *text2) { recordMessage("warning", nullptr, text, text2, 0); }
// Scripted answers are used front first, and once the queue is empty every later prompt gets
// defaultAnswer: with answers 1 and 0 queued, three prompts get 1, 0, then defaultAnswer.
int scriptedAnswer() {
    SimHost &h = host();
    if (h.answers.empty())
        return h.defaultAnswer;
    int answer = h.answers.front();
    h.answers.pop_front();
    return answer;
}
int messageOkCancel(const char *title, const char *text, const char *text2) {
    // The answer is taken before recording so that the record holds it.
    int answer = scriptedAnswer();
    recordMessage("okCancel", title, text, text2, answer);
    return answer;
}
int messageYesNo(const char *title, const char *text, const char *text2) {
    int answer = scriptedAnswer();
    recordMessage("yesNo", title, text, text2, answer);
    return answer;
}

// ---- "LW Item Info 3" ----
int queried(ItemId id) {
    SimHost &h = host();
    ++h.hostCalls;
    int index = h.indexOf(id);
    if (index < 0)
        ++h.invalidItemQueries;
    return index;
}

ItemId itemFirst(int type, ItemId object) {
    SimHost &h = host();
    ++h.hostCalls;
    if (type == itemBone) {
        // Since 7.5 Layout answers none for the first bone of no object.
        int index = object != nullptr ? h.indexOf(object) : -1;
        if (object != nullptr && index < 0)
            ++h.invalidItemQueries;
        if (index < 0 || h.at(index).bones.empty())
            return nullptr;
        return h.idOf(h.at(index).bones.front());
    }
    // Types outside 0 to 2 that are not bones answer none.
    if (type < 0 || type > 2 || h.itemsOfType[type].empty())
        return nullptr;
    return h.idOf(h.itemsOfType[type].front());
}

ItemId itemNext(ItemId id) {
    SimHost &h = host();
    int index = queried(id);
    if (index < 0)
        return nullptr;
    const SimItem &item = h.at(index);
    // endsList makes this item the last one reported, even when later items exist.
    if (item.endsList)
        return nullptr;
    // A bone walks its owning object's bone list and other items walk their type's list;
    // orderIndex, set by the builders, is the item's position in that list.
    const std::vector<int> &order = item.type == itemBone ? h.at(item.object).bones : h.itemsOfType[item.type];
    auto next = static_cast<std::size_t>(item.orderIndex) + 1;
    return next < order.size() ? h.idOf(order[next]) : nullptr;
}

ItemId itemFirstChild(ItemId id) {
    SimHost &h = host();
    int index = queried(id);
    if (index < 0 || h.at(index).children.empty())
        return nullptr;
    return h.idOf(h.at(index).children.front());
}

ItemId itemNextChild(ItemId id, ItemId child) {
    SimHost &h = host();
    int index = queried(id);
    // Both IDs are counted before either is checked.
    int childIndex = queried(child);
    if (index < 0 || childIndex < 0)
        return nullptr;
    const SimItem &c = h.at(childIndex);
    // A child whose parent is a different item answers none.
    if (c.parent != index)
        return nullptr;
    const std::vector<int> &children = h.at(index).children;
    auto next = static_cast<std::size_t>(c.childIndex) + 1;
    return next < children.size() ? h.idOf(children[next]) : nullptr;
}

ItemId itemParent(ItemId id) {
    SimHost &h = host();
    int index = queried(id);
    if (index < 0 || h.at(index).parent < 0)
        return nullptr;
    return h.idOf(h.at(index).parent);
}

int itemType(ItemId id) {
    SimHost &h = host();
    int index = queried(id);
    if (index < 0)
        return -1;
    const SimItem &item = h.at(index);
    // reportedType changes only what is answered; the scene keeps item.type.
    return item.reportedType ? *item.reportedType : item.type;
}

const char *itemName(ItemId id) {
    SimHost &h = host();
    int index = queried(id);
    if (index < 0)
        return nullptr;
    const SimItem &item = h.at(index);
    // nameMissing answers null even though the item exists.
    return item.nameMissing ? nullptr : item.name.c_str();
}

// ---- "LW Bone Info 2" ----
unsigned boneFlags(ItemId id) {
    SimHost &h = host();
    int index = queried(id);
    // Unknown items and non-bones answer 0, the same as a bone with no flags set.
    if (index < 0 || h.at(index).type != itemBone)
        return 0;
    return h.at(index).flags;
}

// ---- globalLookup ----
void *simLookup(const char *name, int use) {
    (void)use;
    SimHost &h = host();
    ++h.hostCalls;
    std::string key = name != nullptr ? name : "";
    // Every name is logged, withheld and unknown ones too, and null is logged as empty.
    h.lookups.push_back(key);
    // Withheld names win over registered services, so a service can be made to look absent.
    if (h.withheld.count(key) != 0)
        return nullptr;
    auto found = h.services.find(key);
    return found != h.services.end() ? found->second : nullptr;
}

int simEvaluate(void *data, const char *line) {
    // data is the evaluatorData set in the constructor, so this works on that host rather than on
    // the active one.
    auto *h = static_cast<SimHost *>(data);
    ++h->hostCalls;
    return h->evaluate(line);
}

}  // namespace

void SimSelection::clear() {
    head = 0;
    count = 0;
    // One slot holding the terminator, so data() gives an empty null-terminated list.
    storage.assign(1, nullptr);
}

void SimSelection::regrow(std::size_t front) {
    // The null fill supplies the terminator. Example: pushFront on three items with head 0 calls
    // regrow(19), giving 41 slots with the items at 19 to 21 and null at 22.
    std::vector<ItemId> grown(front + count + count + 16, nullptr);
    std::copy(begin(), end(), grown.begin() + static_cast<std::ptrdiff_t>(front));
    storage.swap(grown);
    head = front;
}

void SimSelection::pushFront(ItemId id) {
    // A head of 0 means there is no free slot in front.
    if (head == 0)
        regrow(count + 16);
    storage[--head] = id;
    ++count;
}

void SimSelection::pushBack(ItemId id) {
    // Room is needed for the item and for the terminator after it; just after clear, 0 + 0 + 1 >=
    // 1 grows the storage to 16 slots.
    if (head + count + 1 >= storage.size())
        regrow(head);
    storage[head + count] = id;
    ++count;
    storage[head + count] = nullptr;
}

void SimSelection::remove(ItemId id) {
    ItemId *first = storage.data() + head;
    ItemId *last = first + count;
    ItemId *found = std::find(first, last, id);
    if (found == last)
        return;
    // Only the first match is removed.
    std::copy(found + 1, last + 1, found);  // the terminator moves along
    --count;
}

std::string simHex(ItemId id) {
    auto value = reinterpret_cast<std::uintptr_t>(id);
    std::string digits;
    do {
        // Lowercase digits without leading zeros or a prefix, as "%x" prints them; 0 gives "0".
        digits.insert(digits.begin(), "0123456789abcdef"[value & 0xfu]);
        value >>= 4;
    } while (value != 0);
    return digits;
}

SimHost::SimHost() {
    messageService = MessageService{
        .info = messageInfo,
        .error = messageError,
        .warning = messageWarning,
        .okCancel = messageOkCancel,
        .yesNo = messageYesNo,
    };
    itemInfo = ItemInfoService{
        .first = itemFirst,
        .next = itemNext,
        .firstChild = itemFirstChild,
        .nextChild = itemNextChild,
        .parent = itemParent,
        .unused5 = nullptr,
        .unused6 = nullptr,
        .type = itemType,
        .name = itemName,
    };
    boneInfo = BoneInfoService{
        .flags = boneFlags,
    };
    // evaluatorData ties simEvaluate to this host.
    generic = LayoutGeneric{
        .unused0 = nullptr,
        .unused1 = nullptr,
        .evaluatorData = this,
        .unused3 = nullptr,
        .unused4 = nullptr,
        .evaluator = simEvaluate,
    };
    services[messageServiceName] = &messageService;
    services[interfaceInfoName] = &interfaceInfo;
    services[itemInfoName] = &itemInfo;
    services[boneInfoName] = &boneInfo;
    // Sets the selection pointer before the module can read it.
    refreshSelection();
    // The newest host replaces any earlier one as the active host.
    active = this;
}

SimHost::~SimHost() {
    // Destroying an older host leaves a newer active host in place.
    if (active == this)
        active = nullptr;
}

GlobalLookup SimHost::lookup() const { return simLookup; }

// ---- builder ----

void SimHost::reserve(std::size_t itemCount) { items.reserve(itemCount); }

ItemId SimHost::addItem(int type, const std::string &name, ItemId parent) {
    SimItem item;
    item.type = type;
    item.name = name;
    int index = static_cast<int>(items.size());
    // Bones stay out of itemsOfType; addBone gives them their order within their object instead.
    if (type != itemBone) {
        item.orderIndex = static_cast<int>(itemsOfType[type].size());
        itemsOfType[type].push_back(index);
    }
    items.push_back(std::move(item));
    ItemId id = idOf(index);
    // The parent is set after the push so that setParent finds the new item.
    if (parent != nullptr)
        setParent(id, parent);
    return id;
}

ItemId SimHost::addObject(const std::string &name, ItemId parent) { return addItem(itemObject, name, parent); }
ItemId SimHost::addLight(const std::string &name, ItemId parent) { return addItem(itemLight, name, parent); }
ItemId SimHost::addCamera(const std::string &name, ItemId parent) { return addItem(itemCamera, name, parent); }

ItemId SimHost::addBone(ItemId object, const std::string &name, ItemId parent, unsigned flags) {
    int objectIndex = indexOf(object);
    ItemId id = addItem(itemBone, name, nullptr);
    SimItem &bone = items.back();
    bone.flags = flags;
    // An unknown object leaves the bone with object -1 and in no bone list.
    bone.object = objectIndex;
    if (objectIndex >= 0) {
        SimItem &owner = at(objectIndex);
        bone.orderIndex = static_cast<int>(owner.bones.size());
        owner.bones.push_back(indexOf(id));
    }
    // Without an explicit parent, a bone is parented to its object.
    setParent(id, parent != nullptr ? parent : object);
    return id;
}

void SimHost::setParent(ItemId id, ItemId parent) {
    int index = indexOf(id);
    SimItem &child = at(index);
    // Detaching renumbers the later siblings so that itemNextChild stays right: children 4, 7, 9
    // losing 7 give 9 a childIndex of 1 instead of 2.
    if (child.parent >= 0) {
        std::vector<int> &siblings = at(child.parent).children;
        siblings.erase(siblings.begin() + child.childIndex);
        for (std::size_t i = static_cast<std::size_t>(child.childIndex); i < siblings.size(); ++i)
            at(siblings[i]).childIndex = static_cast<int>(i);
        child.parent = -1;
        child.childIndex = -1;
    }
    int parentIndex = parent != nullptr ? indexOf(parent) : -1;
    // A null or unknown parent leaves the item at the top level.
    if (parentIndex < 0)
        return;
    SimItem &p = at(parentIndex);
    child.parent = parentIndex;
    child.childIndex = static_cast<int>(p.children.size());
    p.children.push_back(index);
}

void SimHost::select(const std::vector<ItemId> &selection) {
    setSelection(selection);
    if (!selection.empty() && indexOf(selection.front()) >= 0)
        editMode = item(selection.front()).type;
    // Later items of the same type overwrite earlier ones, so the last one listed becomes current.
    for (ItemId id : selection)
        if (indexOf(id) >= 0)
            current[item(id).type] = indexOf(id);
    refreshSelection();
}

void SimHost::setSelection(const std::vector<ItemId> &selection) {
    // selectedTimes is reset on the old selection and counted on the new one, where a duplicated
    // ID is pushed and counted twice.
    for (ItemId id : selectionList)
        if (indexOf(id) >= 0)
            item(id).selectedTimes = 0;
    selectionList.clear();
    for (ItemId id : selection) {
        selectionList.pushBack(id);
        if (indexOf(id) >= 0)
            ++item(id).selectedTimes;
    }
    refreshSelection();
}

// This must follow every change, since regrow replaces the storage that data() points into.
void SimHost::refreshSelection() { interfaceInfo.selectedItems = selectionList.data(); }

// ---- reading the scene ----

ItemId SimHost::idOf(int index) const {
    // The type nibble is type + 1, shifted into bits 28 to 31.
    auto typeNibble = static_cast<std::uintptr_t>(at(index).type + 1);
    return reinterpret_cast<ItemId>(idHighBits | (typeNibble << 28) | idMarker | static_cast<std::uintptr_t>(index));
}

int SimHost::indexOf(ItemId id) const {
    auto value = reinterpret_cast<std::uintptr_t>(id);
    if ((value & ~static_cast<std::uintptr_t>(0xffffffffu)) != idHighBits || (value & 0x0f000000u) != idMarker)
        return -1;
    std::uintptr_t index = value & idIndexMask;
    // Rebuilding the ID from the index also checks that its type nibble matches the stored item's
    // type.
    if (index >= items.size() || idOf(static_cast<int>(index)) != id)
        return -1;
    return static_cast<int>(index);
}

// An unknown ID gives -1, which becomes a huge size, so items.at throws std::out_of_range.
SimItem &SimHost::item(ItemId id) { return items.at(static_cast<std::size_t>(indexOf(id))); }
const SimItem &SimHost::item(ItemId id) const { return items.at(static_cast<std::size_t>(indexOf(id))); }

ItemId SimHost::find(const std::string &name) const {
    // The first item with that name, in the order items were added.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return idOf(static_cast<int>(i));
    return nullptr;
}

std::vector<ItemId> SimHost::selected() const { return {selectionList.begin(), selectionList.end()}; }

std::vector<ItemId> SimHost::bonesOf(ItemId object) const {
    std::vector<ItemId> bones;
    // Goes through item(), so an unknown object throws.
    for (int index : item(object).bones)
        bones.push_back(idOf(index));
    return bones;
}

std::vector<ItemId> SimHost::allBones() const {
    std::vector<ItemId> bones;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].type == itemBone)
            bones.push_back(idOf(static_cast<int>(i)));
    return bones;
}

// ---- the log ----

std::vector<std::string> SimHost::lines() const {
    std::vector<std::string> all;
    for (SimLogEntry entry : log)
        all.emplace_back(entry.line);
    return all;
}

std::vector<std::string> SimHost::namedLines() const {
    std::vector<std::string> named;
    for (SimLogEntry entry : log) {
        std::string line(entry.line);
        // Only SelectItem and AddToSelection lines with a known item are renamed, for example
        // "SelectItem 7fed1a000005" to "SelectItem Cube"; other lines are kept as logged.
        int index = itemOfLine(line);
        if (index >= 0)
            line = line.substr(0, line.find(' ') + 1) + at(index).name;
        named.push_back(line);
    }
    return named;
}

std::string SimHost::pathOf(int index) const {
    const SimItem &item = at(index);
    // A bone with no owning object gives only its own name.
    if (item.type == itemBone && item.object >= 0)
        return at(item.object).name + "/" + item.name;
    return item.name;
}

std::string SimHost::pathOf(ItemId id) const { return pathOf(indexOf(id)); }

std::vector<std::string> SimHost::rejectedLines() const {
    std::vector<std::string> rejected;
    for (SimLogEntry entry : log)
        if (!entry.accepted)
            rejected.emplace_back(entry.line);
    return rejected;
}

std::vector<std::string> SimHost::errors() const {
    std::vector<std::string> texts;
    for (const SimMessage &message : messages)
        if (message.kind == "error")
            texts.push_back(message.text);
    return texts;
}

void SimHost::clearRecords() {
    // Only the records and counters are reset; the scene, the selection and the scripted answers
    // are kept.
    log.clear();
    messages.clear();
    lookups.clear();
    hostCalls = 0;
    invalidItemQueries = 0;
    linesEvaluated = 0;
}

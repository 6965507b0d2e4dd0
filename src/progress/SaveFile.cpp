/*
 * Turns a SaveData into the bytes of "save.dat" and back. When writing, a class, list or array
 * below the root gets an id and a reference where its owner holds it, and its body waits in a
 * queue; a string goes inline at its first use. Ids are handed out in call order, so reordering
 * calls changes the bytes. When reading, nrbf::Read builds the object graph, and SaveReader looks
 * members up in it by name and copies their values out. A mismatch is thrown as Bad and becomes
 * the error text of ReadSaveFile.
 */
#include "progress/SaveFile.h"

#include "progress/Nrbf.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <deque>
#include <functional>
#include <map>

namespace rieles {
namespace {

using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::RecordType;

// --- Writing -------------------------------------------------------------------------------------------------

constexpr int32_t kLibraryId = 2;

// One member as ClassHeader declares it. primitive counts only for Primitive and PrimitiveArray,
// className only for SystemClass and Class.
struct MemberDecl {
    std::string_view name;
    BinaryType type;
    PrimitiveType primitive = PrimitiveType::Null;
    std::string_view className = {};
};

// Good for one record: ids and known strings are not reset, and Write moves the buffer out. The
// queued lambdas refer into the SaveData given to Write, so it must stay alive and unchanged until
// Write returns.
class SaveWriter {
public:
    std::string Write(const SaveData& s) {
        w_.Header(1);
        w_.Library(kLibraryId, kSaveLibraryName);
        next_ = 3;  // 1 is the root, 2 the library
        ClassHeader(1, "SaveData",
                    {{"globalData", BinaryType::Class, PrimitiveType::Null, "GlobalDataSave"},
                     {"currencyData", BinaryType::Class, PrimitiveType::Null, "CurrencyDataSave"},
                     {"ropaData", BinaryType::Class, PrimitiveType::Null, "RopaDataSave"},
                     {"levelData", BinaryType::Class, PrimitiveType::Null, "LevelDataSave"}});
        // These references are the root's four member values, in the order its header declares. In
        // a fresh record the parts get ids 3 to 6, the empty author name 7, the two lists 8 and
        // 10, the worn-garment array 9, the shared empty array 11 and the default garments 12 to
        // 15.
        Later([this, &s](int32_t id) { WriteGlobal(id, s.globalData); });
        Later([this, &s](int32_t id) { WriteCurrency(id, s.currencyData); });
        Later([this, &s](int32_t id) { WriteRopa(id, s.ropaData); });
        Later([this, &s](int32_t id) { WriteLevel(id, s.levelData); });
        while (!queue_.empty()) {
            // The entry is moved out and popped before it runs, because write may add entries to
            // the back of this same queue.
            auto [id, write] = std::move(queue_.front());
            queue_.pop_front();
            write(id);
        }
        w_.Record(RecordType::MessageEnd);
        return std::move(w_.bytes());
    }

private:
    nrbf::Writer w_;
    int32_t next_ = 0;
    std::deque<std::pair<int32_t, std::function<void(int32_t)>>> queue_;
    std::map<std::string, int32_t, std::less<>> strings_;
    // 0 until an empty list has been met; real ids start at 1.
    int32_t emptyArrayId_ = 0;
    // Id of the list that carried the full class description, 0 until one has.
    int32_t listMetaId_ = 0;

    // Writes a reference now and the object when its turn comes, breadth first as the formatter does.
    void Later(std::function<void(int32_t)> write) {
        // The id is fixed now, not when the body is written, so a reference may point forward to
        // an object later in the stream.
        int32_t id = next_++;
        w_.Reference(id);
        queue_.emplace_back(id, std::move(write));
    }

    // Writes a string as a member value or array element. The first use takes the next id at once,
    // without the queue. If author name and reward time are both empty, the second is just a
    // reference to the first.
    void Str(std::string_view s) {
        if (auto it = strings_.find(s); it != strings_.end()) return w_.Reference(it->second);
        int32_t id = next_++;
        strings_.emplace(std::string(s), id);
        w_.StringObject(id, s);
    }

    // Writes a class record up to its member values. The caller must write those next, one for
    // each member and in the same order, since a reader matches them to the names by position.
    void ClassHeader(int32_t id, std::string_view name, std::initializer_list<MemberDecl> members,
                     bool system = false) {
        w_.Record(system ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes);
        w_.Int32(id);
        w_.String(name);
        w_.Int32(static_cast<int32_t>(members.size()));
        // The format wants three separate runs: all names, all type bytes, then the extra type
        // data. Types without a branch in the last loop, such as String and StringArray, have no
        // extra data.
        for (const auto& m : members) w_.String(m.name);
        for (const auto& m : members) w_.Byte(static_cast<uint8_t>(m.type));
        for (const auto& m : members) {
            if (m.type == BinaryType::Primitive || m.type == BinaryType::PrimitiveArray)
                w_.Byte(static_cast<uint8_t>(m.primitive));
            else if (m.type == BinaryType::SystemClass)
                w_.String(m.className);
            else if (m.type == BinaryType::Class) {
                w_.String(m.className);
                w_.Int32(kLibraryId);
            }
        }
        // The library of the class itself, which a system class record leaves out. Write has
        // already put out the library record this id names.
        if (!system) w_.Int32(kLibraryId);
    }

    void WriteGlobal(int32_t id, const GlobalDataSave& g) {
        ClassHeader(id, "GlobalDataSave",
                    {{"currentLevelIndex", BinaryType::Primitive, PrimitiveType::Int32},
                     {"authorName", BinaryType::String},
                     {"rewardChainActivated", BinaryType::Primitive, PrimitiveType::Boolean},
                     {"currentRewardIndex", BinaryType::Primitive, PrimitiveType::Int32},
                     {"InitialRewardTime", BinaryType::String}});
        w_.Int32(g.currentLevelIndex);
        Str(g.authorName);
        w_.Bool(g.rewardChainActivated);
        w_.Int32(g.currentRewardIndex);
        Str(g.InitialRewardTime);
    }

    void WriteCurrency(int32_t id, const CurrencyDataSave& c) {
        ClassHeader(id, "CurrencyDataSave",
                    {{"monedas", BinaryType::Primitive, PrimitiveType::Int32},
                     {"gemas", BinaryType::Primitive, PrimitiveType::Int32}});
        w_.Int32(c.monedas);
        w_.Int32(c.gemas);
    }

    void WriteRopa(int32_t id, const RopaDataSave& r) {
        ClassHeader(id, "RopaDataSave",
                    {{"ropasID", BinaryType::SystemClass, PrimitiveType::Null, kStringListClassName},
                     {"ropaEquipadaPorCategoria", BinaryType::StringArray}});
        // The list takes its id before the array, as the header declares them. r refers to the
        // part inside the SaveData, so it is still valid when the queue gets here after this call
        // has returned.
        Later([this, &r](int32_t listId) { WriteList(listId, r.ropasID); });
        Later([this, &r](int32_t arrayId) {
            WriteStringArray(arrayId, r.ropaEquipadaPorCategoria.data(), r.ropaEquipadaPorCategoria.size(), 0);
        });
    }

    void WriteLevel(int32_t id, const LevelDataSave& l) {
        ClassHeader(id, "LevelDataSave",
                    {{"levelsResults", BinaryType::SystemClass, PrimitiveType::Null, kStringListClassName}});
        Later([this, &l](int32_t listId) { WriteList(listId, l.levelsResults); });
    }

    // A generic list of strings: _items (capacity grown by doubling from 4, entries past _size null), _size,
    // _version. Empty lists share one empty array, as new lists do in the base library.
    void WriteList(int32_t id, const std::vector<std::string>& items) {
        // A later list is a short ClassWithId record: its own id, then the id of the first list,
        // whose member names and types apply to it as well.
        if (listMetaId_ == 0) {
            listMetaId_ = id;
            ClassHeader(id, kStringListClassName,
                        {{"_items", BinaryType::StringArray},
                         {"_size", BinaryType::Primitive, PrimitiveType::Int32},
                         {"_version", BinaryType::Primitive, PrimitiveType::Int32}},
                        true);
        } else {
            w_.Record(RecordType::ClassWithId);
            w_.Int32(id);
            w_.Int32(listMetaId_);
        }
        const size_t size = items.size();
        if (size == 0) {
            if (emptyArrayId_ != 0) {
                w_.Reference(emptyArrayId_);
            } else {
                Later([this](int32_t arrayId) { WriteStringArray(arrayId, nullptr, 0, 0); });
                // Later has just used next_ and moved it on, so the array's id is one less.
                emptyArrayId_ = next_ - 1;
            }
        } else {
            // The next power of two is what doubling from 4 reaches: 3 entries give capacity 4 and
            // one null, 5 give 8 and three nulls, 8 give 8 and none.
            const size_t capacity = std::max<size_t>(4, std::bit_ceil(size));
            Later([this, &items, capacity](int32_t arrayId) {
                WriteStringArray(arrayId, items.data(), items.size(), capacity - items.size());
            });
        }
        w_.Int32(static_cast<int32_t>(size));
        // _version equals _size, as in a list filled by one Add per entry.
        w_.Int32(static_cast<int32_t>(size));
    }

    void WriteStringArray(int32_t id, const std::string* items, size_t count, size_t trailingNulls) {
        w_.Record(RecordType::ArraySingleString);
        w_.Int32(id);
        w_.Int32(static_cast<int32_t>(count + trailingNulls));
        for (size_t i = 0; i < count; ++i) Str(items[i]);
        w_.Nulls(static_cast<int32_t>(trailingNulls));
    }
};

// --- Reading -------------------------------------------------------------------------------------------------

struct Bad {
    std::string message;
};

// Only refers to the graph, which must outlive it. A missing member leaves its target alone, so
// the defaults of SaveData stand.
class SaveReader {
public:
    explicit SaveReader(const nrbf::Graph& g) : g_(g) {}

    SaveData Read() {
        const nrbf::Object* root = g_.Root();
        if (!root || root->kind != nrbf::Object::Kind::Class) throw Bad{"the root object is not a class"};
        // Part would refuse a missing part anyway; checking first lets a damaged name be reported
        // together with the one it replaced.
        CheckMembers(*root, "the record", {"globalData", "currencyData", "ropaData", "levelData"});
        SaveData s;
        ReadGlobal(Part(*root, "globalData"), s.globalData);
        ReadCurrency(Part(*root, "currencyData"), s.currencyData);
        ReadRopa(Part(*root, "ropaData"), s.ropaData);
        ReadLevel(Part(*root, "levelData"), s.levelData);
        return s;
    }

private:
    const nrbf::Graph& g_;

    // Members the game never wrote are tolerated (a newer version may add some), and so are missing ones (an
    // older version may lack some), but not both in one object: that is a damaged member name, whose field
    // would otherwise read silently as its default.
    void CheckMembers(const nrbf::Object& o, std::string_view what, std::initializer_list<std::string_view> known) {
        if (!o.info) return;
        // If gemas is stored as gemaz, gemas is missing and gemaz unknown, and the object is
        // refused; if gemas is merely absent, it stays 0. The message names the last of each kind
        // found.
        std::string_view missing, unknown;
        for (std::string_view k : known)
            if (!o.Member(k)) missing = k;
        for (const auto& m : o.info->memberNames)
            if (std::find(known.begin(), known.end(), m) == known.end()) unknown = m;
        if (!missing.empty() && !unknown.empty())
            throw Bad{fmt::format("{} has the unknown member \"{}\" and lacks \"{}\"", what, unknown, missing)};
    }

    const nrbf::Object& Part(const nrbf::Object& root, std::string_view name) {
        const nrbf::Value* v = root.Member(name);
        // A null pointer here covers a missing member, a null value and a primitive alike.
        const nrbf::Object* o = v ? g_.Deref(*v) : nullptr;
        if (!o || o->kind != nrbf::Object::Kind::Class)
            throw Bad{fmt::format("the record has no part \"{}\"", name)};
        return *o;
    }

    void Int(const nrbf::Object& o, std::string_view name, int& out) {
        const nrbf::Value* v = o.Member(name);
        if (!v) return;
        // Signed numbers are held as int64_t, so a stored 2147483648 gets this far and is refused
        // instead of being cut down to a negative int. Unsigned and floating-point values are
        // other alternatives and are refused too.
        const auto* i = std::get_if<int64_t>(v);
        if (!i || *i < INT32_MIN || *i > INT32_MAX) throw Bad{fmt::format("\"{}\" is not a 32-bit integer", name)};
        out = static_cast<int>(*i);
    }
    void Bool(const nrbf::Object& o, std::string_view name, bool& out) {
        const nrbf::Value* v = o.Member(name);
        if (!v) return;
        const auto* b = std::get_if<bool>(v);
        if (!b) throw Bad{fmt::format("\"{}\" is not a boolean", name)};
        out = *b;
    }
    // A string value: null reads as empty.
    std::optional<std::string> Text(const nrbf::Value& v) {
        if (std::holds_alternative<nrbf::Null>(v)) return std::string();
        const nrbf::Object* s = g_.Deref(v);
        // No result means a wrong type, which callers must keep apart from the empty text of a
        // null.
        if (!s || s->kind != nrbf::Object::Kind::String) return {};
        return s->name;
    }
    void String(const nrbf::Object& o, std::string_view name, std::string& out) {
        const nrbf::Value* v = o.Member(name);
        if (!v) return;
        auto t = Text(*v);
        if (!t) throw Bad{fmt::format("\"{}\" is not a string", name)};
        out = std::move(*t);
    }
    // A string array, or a generic list of strings (its first _size entries of _items).
    void Strings(const nrbf::Object& o, std::string_view name, std::vector<std::string>& out) {
        const nrbf::Value* v = o.Member(name);
        if (!v) return;
        out.clear();
        if (std::holds_alternative<nrbf::Null>(*v)) return;
        const nrbf::Object* obj = g_.Deref(*v);
        if (!obj) throw Bad{fmt::format("\"{}\" is not a list of strings", name)};
        size_t size = obj->values.size();
        if (obj->kind == nrbf::Object::Kind::Class) {
            CheckMembers(*obj, fmt::format("the list \"{}\"", name), {"_items", "_size", "_version"});
            // Stays 0 if _size is missing, so a list with a proper _items array then reads as
            // empty.
            int listSize = 0;
            Int(*obj, "_size", listSize);
            const nrbf::Value* items = obj->Member("_items");
            obj = items ? g_.Deref(*items) : nullptr;
            if (listSize == 0 && items && std::holds_alternative<nrbf::Null>(*items)) return;
            // _size must fit the array, or the loop below would run past its end: with 8 slots, 5
            // reads the first five and leaves the padding, while 9 or -1 is refused. The sign is
            // tested before the cast, which would make -1 a huge number.
            if (!obj || obj->kind != nrbf::Object::Kind::Array || listSize < 0 ||
                static_cast<size_t>(listSize) > obj->values.size())
                throw Bad{fmt::format("\"{}\" is not a well-formed list of strings", name)};
            size = static_cast<size_t>(listSize);
        } else if (obj->kind != nrbf::Object::Kind::Array) {
            throw Bad{fmt::format("\"{}\" is not a list of strings", name)};
        }
        out.reserve(size);
        for (size_t i = 0; i < size; ++i) {
            auto t = Text(obj->values[i]);
            if (!t) throw Bad{fmt::format("entry {} of \"{}\" is not a string", i, name)};
            out.push_back(std::move(*t));
        }
    }

    void ReadGlobal(const nrbf::Object& o, GlobalDataSave& g) {
        CheckMembers(o, "globalData", {"currentLevelIndex", "authorName", "rewardChainActivated", "currentRewardIndex",
                                       "InitialRewardTime"});
        Int(o, "currentLevelIndex", g.currentLevelIndex);
        String(o, "authorName", g.authorName);
        Bool(o, "rewardChainActivated", g.rewardChainActivated);
        Int(o, "currentRewardIndex", g.currentRewardIndex);
        String(o, "InitialRewardTime", g.InitialRewardTime);
    }
    void ReadCurrency(const nrbf::Object& o, CurrencyDataSave& c) {
        CheckMembers(o, "currencyData", {"monedas", "gemas"});
        Int(o, "monedas", c.monedas);
        Int(o, "gemas", c.gemas);
    }
    void ReadRopa(const nrbf::Object& o, RopaDataSave& r) {
        CheckMembers(o, "ropaData", {"ropasID", "ropaEquipadaPorCategoria"});
        Strings(o, "ropasID", r.ropasID);
        if (o.Member("ropaEquipadaPorCategoria")) {
            // Strings clears its target, so the entries pass through a vector and the defaults
            // survive underneath. Two stored entries replace Top and Bot and leave feet_basic and
            // face_empty; a fifth is dropped; a null entry still overwrites its slot with empty
            // text.
            std::vector<std::string> worn;
            Strings(o, "ropaEquipadaPorCategoria", worn);
            // Categories the stored array lacks keep their default garment.
            for (size_t i = 0; i < worn.size() && i < r.ropaEquipadaPorCategoria.size(); ++i)
                r.ropaEquipadaPorCategoria[i] = std::move(worn[i]);
        }
    }
    void ReadLevel(const nrbf::Object& o, LevelDataSave& l) {
        CheckMembers(o, "levelData", {"levelsResults"});
        Strings(o, "levelsResults", l.levelsResults);
    }
};

}  // namespace

std::string WriteSaveFile(const SaveData& save) { return SaveWriter().Write(save); }

std::optional<SaveData> ReadSaveFile(std::string_view bytes, std::string* error) {
    std::string why;
    auto graph = nrbf::Read(bytes, &why);
    if (!graph) {
        if (error) *error = why;
        return std::nullopt;
    }
    try {
        // The graph outlives the reader here, and the record holds copies of its texts. Only Bad
        // is caught; another exception, such as a failed allocation, passes to the caller.
        return SaveReader(*graph).Read();
    } catch (const Bad& b) {
        if (error) *error = b.message;
        return std::nullopt;
    }
}

}  // namespace rieles

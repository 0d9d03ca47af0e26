/*
 * Holds loosely typed data in memory and turns it into JSON and back. A Value is tagged with its
 * type and shares its string, table or function with its copies, so a change to a table shows
 * through every Value that holds it. A Table has a list part counted from 1 and named entries in
 * the order they were added, with a sorted index for finding names in larger tables. parseJson
 * feeds parser events to Builder, which grows tables on a stack; toJson goes the other way through
 * an ordered tree. Reads of the wrong type give a default or nil, while writes to and calls of the
 * wrong type throw.
 */
#include "engine/value.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_map>

namespace engine {

namespace {
// strRef returns a reference to this for values that are not strings, so it must outlive them.
const std::string kEmpty;

// Integral values in the exactly representable range print without a fraction.
bool integral(double n) {
    // From 2^53 on, a double no longer holds each whole number. The bound also keeps the callers'
    // cast to long long in range.
    return std::isfinite(n) && n == std::trunc(n) && std::fabs(n) < 9007199254740992.0;
}

// 3.0 gives "3" and 2.5 gives "2.5". JSON has no form for NaN or infinity, so they become "null".
std::string numberText(double n) {
    if (integral(n)) return std::to_string(static_cast<long long>(n));
    if (!std::isfinite(n)) return "null";
    return nlohmann::json(n).dump();
}
}  // namespace

// ---- Value ----------------------------------------------------------------

Value::Value(bool b) : type_(Type::Boolean), bool_(b) {}
Value::Value(int n) : type_(Type::Number), num_(n) {}
// Numbers are kept as doubles, so wide integers beyond 2^53 may be rounded: 9007199254740993
// becomes 9007199254740992.
Value::Value(long n) : type_(Type::Number), num_(static_cast<double>(n)) {}
Value::Value(long long n) : type_(Type::Number), num_(static_cast<double>(n)) {}
Value::Value(unsigned n) : type_(Type::Number), num_(n) {}
Value::Value(unsigned long n) : type_(Type::Number), num_(static_cast<double>(n)) {}
Value::Value(unsigned long long n) : type_(Type::Number), num_(static_cast<double>(n)) {}
Value::Value(double n) : type_(Type::Number), num_(n) {}
Value::Value(const char* s) {
    // A null pointer leaves the value as Value() makes it, since building a string from null is
    // undefined. Null tables and empty functions below are treated alike.
    if (!s) return;
    type_ = Type::String;
    str_ = std::make_shared<const std::string>(s);
}
Value::Value(std::string s)
    : type_(Type::String), str_(std::make_shared<const std::string>(std::move(s))) {}
Value::Value(std::string_view s)
    : type_(Type::String), str_(std::make_shared<const std::string>(s)) {}
Value::Value(TableRef t) {
    if (!t) return;
    type_ = Type::Table;
    table_ = std::move(t);
}
Value::Value(Function f) {
    if (!f) return;
    type_ = Type::Function;
    fn_ = std::make_shared<Function>(std::move(f));
}

const char* Value::typeName() const {
    switch (type_) {
        case Type::Nil:
            return "nil";
        case Type::Boolean:
            return "boolean";
        case Type::Number:
            return "number";
        case Type::String:
            return "string";
        case Type::Table:
            return "table";
        case Type::Function:
            return "function";
        case Type::Handle:
            return "handle";
    }
    // Reached only if the type is none of those listed. Without a default label the compiler can
    // warn when a new type is not handled above.
    return "nil";
}

bool Value::asBool(bool def) const { return type_ == Type::Boolean ? bool_ : def; }

double Value::asNumber(double def) const { return type_ == Type::Number ? num_ : def; }

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. Casting a double outside the
// range of long long is undefined, so the limits are tested a little inside it; infinities end at
// the limits and NaN gives the default.
long long Value::asInt(long long def) const {
    if (type_ != Type::Number || std::isnan(num_)) return def;
    if (num_ >= 9.2e18) return std::numeric_limits<long long>::max();
    if (num_ <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(num_);
}

// Numbers are turned into text, but booleans and the other types give the default.
std::string Value::asString(const std::string& def) const {
    if (type_ == Type::String) return *str_;
    if (type_ == Type::Number) return numberText(num_);
    return def;
}

// Unlike asString, a number is not converted here. The reference is good only as long as the
// string it points to is held.
const std::string& Value::strRef() const { return type_ == Type::String ? *str_ : kEmpty; }

TableRef Value::asTable() const { return type_ == Type::Table ? table_ : nullptr; }

const Function* Value::asFunction() const { return type_ == Type::Function ? fn_.get() : nullptr; }

Value Value::get(std::string_view key) const {
    return type_ == Type::Table ? table_->get(key) : Value();
}

Value Value::at(size_t index) const { return type_ == Type::Table ? table_->at(index) : Value(); }

// Looks up one name per piece between dots and stops at the first nil: "a.b" reads a, then b
// inside it. Only named entries are searched, so "a.1" means an entry called "1", not the first
// list item.
Value Value::path(std::string_view dotted) const {
    Value cur = *this;
    size_t start = 0;
    while (start <= dotted.size()) {
        size_t dot = dotted.find('.', start);
        if (dot == std::string_view::npos) dot = dotted.size();
        cur = cur.get(dotted.substr(start, dot - start));
        if (cur.isNil()) return cur;
        // After the last piece this passes the end of the text and stops the loop. A trailing dot
        // instead leaves start equal to the size, so an empty name is looked up too.
        start = dot + 1;
    }
    return cur;
}

// Const because the shared table changes, not this Value.
void Value::set(std::string_view key, Value v) const {
    if (type_ != Type::Table)
        throw std::runtime_error(std::string("attempt to index a ") + typeName() + " value");
    table_->set(key, std::move(v));
}

void Value::push(Value v) const {
    if (type_ != Type::Table)
        throw std::runtime_error(std::string("attempt to index a ") + typeName() + " value");
    table_->push(std::move(v));
}

size_t Value::size() const { return type_ == Type::Table ? table_->size() : 0; }

// Exceptions from the function itself pass through to the caller.
Value Value::call(const Args& args) const {
    if (type_ != Type::Function)
        throw std::runtime_error(std::string("attempt to call a ") + typeName() + " value");
    return (*fn_)(args);
}

// Tables and functions are equal only if they are the same object, so a deep copy is not equal to
// its source. NaN is not equal to itself.
bool Value::operator==(const Value& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
        case Type::Nil:
            return true;
        case Type::Boolean:
            return bool_ == o.bool_;
        case Type::Number:
            return num_ == o.num_;
        case Type::String:
            return *str_ == *o.str_;
        case Type::Table:
            return table_ == o.table_;
        case Type::Function:
            return fn_ == o.fn_;
        case Type::Handle:
            return handle_ == o.handle_ && handleType_ == o.handleType_;
    }
    return false;
}

// ---- Table ----------------------------------------------------------------

TableRef Table::make() { return std::make_shared<Table>(); }

TableRef Table::array(std::initializer_list<Value> items) {
    auto t = make();
    for (const auto& v : items) t->push(v);
    return t;
}

TableRef Table::object(std::initializer_list<std::pair<std::string, Value>> items) {
    auto t = make();
    for (const auto& [k, v] : items) t->set(k, v);
    // Lets a table that ends up empty be written as {} instead of [].
    t->preferObject = true;
    return t;
}

// Gives the position in entries_, or the largest size_t if the name is absent. That position holds
// only until an entry is removed.
size_t Table::find(std::string_view key) const {
    constexpr size_t npos = static_cast<size_t>(-1);
    // Small records are searched directly; the sorted index pays off later.
    if (entries_.size() <= 8) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == key) return i;
        return npos;
    }
    // Rebuilt only when a lookup needs it, so several removals in a row cost one sort. The
    // function is const yet may write the index here, so even a read can change the table's state.
    if (indexDirty_ || index_.size() != entries_.size()) {
        index_.clear();
        index_.reserve(entries_.size());
        for (size_t i = 0; i < entries_.size(); ++i) index_.emplace_back(entries_[i].first, i);
        std::sort(index_.begin(), index_.end());
        indexDirty_ = false;
    }
    auto it = std::lower_bound(index_.begin(), index_.end(), key,
                               [](const auto& e, std::string_view k) { return e.first < k; });
    // lower_bound gives the first name not less than the key, which may be a different one.
    if (it != index_.end() && it->first == key) return it->second;
    return npos;
}

Value Table::get(std::string_view key) const {
    size_t i = find(key);
    return i == static_cast<size_t>(-1) ? Value() : entries_[i].second;
}

bool Table::has(std::string_view key) const { return find(key) != static_cast<size_t>(-1); }

void Table::set(std::string_view key, Value v) {
    // Nil is not stored in the named entries: setting it removes the name.
    if (v.isNil()) {
        remove(key);
        return;
    }
    size_t i = find(key);
    if (i != static_cast<size_t>(-1)) {
        // Replacing keeps the entry's place in the order, so the index still holds.
        entries_[i].second = std::move(v);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(v));
    // Only an index that covered each entry before the append can be extended: with 9 entries now,
    // it must hold 8.
    if (!indexDirty_ && index_.size() + 1 == entries_.size()) {
        // Keep the index current on appends so building a large record stays cheap.
        std::pair<std::string, size_t> e(std::string(key), entries_.size() - 1);
        // std::move is only a cast here, so e is still whole when lower_bound reads it, in
        // whichever order the arguments are evaluated.
        index_.insert(std::lower_bound(index_.begin(), index_.end(), e), std::move(e));
    } else {
        indexDirty_ = true;
    }
}

void Table::remove(std::string_view key) {
    size_t i = find(key);
    if (i == static_cast<size_t>(-1)) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    // Later entries have moved down by one, so the positions stored in the index are out of date.
    indexDirty_ = true;
}

std::vector<std::string> Table::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

Value Table::at(size_t index) const {
    if (index == 0 || index > items_.size()) return Value();
    return items_[index - 1];
}

// Position 0 throws, though at merely gives nil for it. Nil past the end changes nothing.
void Table::setAt(size_t index, Value v) {
    if (index == 0) throw std::out_of_range("array positions start at 1");
    if (v.isNil()) {
        if (index > items_.size()) return;
        // The trim may take more than this item: clearing the third of 1, nil, 3 leaves a list of
        // one.
        items_[index - 1] = Value();
        // A nil at the end shortens the list, as a length would be counted.
        while (!items_.empty() && items_.back().isNil()) items_.pop_back();
        return;
    }
    // Positions skipped over are filled with nil: setting item 5 of a list of 2 makes 3 and 4 nil.
    if (index > items_.size()) items_.resize(index);
    items_[index - 1] = std::move(v);
}

// Position 0 counts as 1. A position past the end appends without leaving a gap, unlike setAt.
void Table::insert(size_t index, Value v) {
    if (index == 0) index = 1;
    if (index > items_.size()) {
        items_.push_back(std::move(v));
        return;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index - 1), std::move(v));
}

Value Table::removeAt(size_t index) {
    if (index == 0 || index > items_.size()) return Value();
    // Moved out before the erase, which shifts the later items down over it. Nils then left at the
    // end are not trimmed.
    Value v = std::move(items_[index - 1]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index - 1));
    return v;
}

void Table::clear() {
    items_.clear();
    entries_.clear();
    index_.clear();
    // An empty index matches the empty entries, so appends can keep it current again. preferObject
    // stays as it was.
    indexDirty_ = false;
}

// ---- JSON -----------------------------------------------------------------

namespace {

// Builds values straight from the parser's events, so no intermediate tree is
// made and nesting is bounded before anything deep is built.
class Builder : public nlohmann::json_sax<nlohmann::json> {
  public:
    explicit Builder(size_t maxDepth) : maxDepth_(maxDepth) {}

    bool null() override { return put(Value()); }
    bool boolean(bool b) override { return put(Value(b)); }
    bool number_integer(number_integer_t n) override { return put(Value(n)); }
    bool number_unsigned(number_unsigned_t n) override { return put(Value(n)); }
    bool number_float(number_float_t n, const string_t&) override { return put(Value(n)); }
    bool string(string_t& s) override { return put(Value(std::move(s))); }
    // JSON text has no binary values, but the parser's interface requires the method.
    bool binary(binary_t&) override { return put(Value()); }
    bool start_object(std::size_t) override { return open(true); }
    // Kept until the value's own event arrives, when put or open stores it under this name.
    bool key(string_t& k) override {
        key_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        // Drop the library's bracketed id; the rest reads well on its own.
        if (auto p = what.find("] "); !what.empty() && what[0] == '[' && p != std::string::npos)
            what = what.substr(p + 2);
        error_ = what;
        return false;
    }

    Value result;
    std::string error_;

  private:
    struct Frame {
        TableRef table;
        bool object;
    };

    bool put(Value v) {
        // With no table open, the value is the whole document, such as a bare number.
        if (stack_.empty()) {
            result = std::move(v);
            return true;
        }
        Frame& f = stack_.back();
        if (f.object) {
            // null members are absent in a record, as in the app's own reads.
            f.table->set(key_, std::move(v));
        } else {
            // A null in a list keeps its place, so [1,null,3] has three positions.
            f.table->items().push_back(std::move(v));
        }
        return true;
    }
    bool open(bool object) {
        // Tested before the table is made. With a limit of 2, "[[1]]" passes and a third opening
        // bracket fails; returning false stops the parser.
        if (stack_.size() >= maxDepth_) {
            error_ = "JSON nested deeper than " + std::to_string(maxDepth_) + " levels";
            return false;
        }
        auto t = Table::make();
        t->preferObject = object;
        if (!stack_.empty()) {
            // Attach now; the key is consumed before children overwrite it.
            Frame& f = stack_.back();
            if (f.object)
                f.table->set(key_, Value(t));
            else
                f.table->items().push_back(Value(t));
        }
        stack_.push_back({t, object});
        return true;
    }
    bool close() {
        TableRef t = stack_.back().table;
        stack_.pop_back();
        // Inner tables were attached to their parents when opened, so only the outermost is still
        // to be handed over.
        if (stack_.empty()) result = Value(t);
        return true;
    }

    size_t maxDepth_;
    std::vector<Frame> stack_;
    std::string key_;
};

using OJson = nlohmann::ordered_json;

// path holds the tables open between the root and this value.
OJson toOJson(const Value& v, std::vector<const Table*>& path) {
    switch (v.type()) {
        case Value::Type::Nil:
        case Value::Type::Function:
        case Value::Type::Handle:
            return nullptr;
        case Value::Type::Boolean:
            return v.asBool();
        case Value::Type::Number: {
            double n = v.asNumber();
            // Written as an integer, since the library would print the double 3.0 as "3.0".
            if (integral(n)) return static_cast<long long>(n);
            if (!std::isfinite(n)) return nullptr;
            return n;
        }
        case Value::Type::String:
            return v.strRef();
        case Value::Type::Table:
            break;
    }
    const Table* t = v.asTable().get();
    // Only a table inside itself is refused. One that appears twice side by side was popped after
    // its first visit and is written twice.
    if (std::find(path.begin(), path.end(), t) != path.end())
        throw std::runtime_error("cannot write a record that contains itself as JSON");
    path.push_back(t);
    OJson out;
    auto skipped = [](const Value& x) { return x.isFunction() || x.isHandle(); };
    // A table without names becomes a list, except an empty one marked preferObject.
    if (t->keyCount() == 0 && !(t->size() == 0 && t->preferObject)) {
        out = OJson::array();
        // In a list a function keeps its place as null so later positions hold.
        for (const auto& item : t->items()) out.push_back(toOJson(item, path));
    } else {
        out = OJson::object();
        // With names present, list items go under their positions as text: 10, nil, 30 with x = 1
        // gives {"1":10,"3":30,"x":1}.
        for (size_t i = 0; i < t->size(); ++i) {
            const Value& item = t->items()[i];
            if (item.isNil() || skipped(item)) continue;
            out[std::to_string(i + 1)] = toOJson(item, path);
        }
        for (const auto& [k, val] : t->entries()) {
            if (skipped(val)) continue;
            out[k] = toOJson(val, path);
        }
    }
    path.pop_back();
    return out;
}

// Anything but a table is returned as it is, so functions and handles stay shared with the source.
Value copyValue(const Value& v, std::unordered_map<const Table*, TableRef>& seen) {
    if (!v.isTable()) return v;
    const TableRef src = v.asTable();
    if (auto it = seen.find(src.get()); it != seen.end()) return Value(it->second);
    auto dst = Table::make();
    dst->preferObject = src->preferObject;
    // Noted before the children are copied, so a table that contains itself finds its own copy
    // instead of recursing for ever. A table reached by two ways is likewise copied once and stays
    // shared.
    seen.emplace(src.get(), dst);
    dst->items().reserve(src->size());
    for (const auto& item : src->items()) dst->items().push_back(copyValue(item, seen));
    for (const auto& [k, val] : src->entries()) dst->set(k, copyValue(val, seen));
    return Value(dst);
}

}  // namespace

// Failure returns Value() with the reason in error. The text "null" gives nil too, so a caller
// tells them apart by error, which is emptied on success.
Value parseJson(std::string_view text, std::string* error, JsonLimits limits) {
    auto fail = [&](std::string msg) {
        if (error) *error = std::move(msg);
        return Value();
    };
    // The size is checked first, before any scan of the text.
    if (text.size() > limits.maxBytes)
        return fail("JSON text too large: " + std::to_string(text.size()) + " bytes, limit " +
                    std::to_string(limits.maxBytes));
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return fail("empty JSON text");
    // The parser takes a NUL byte for the end of the text and would accept what
    // came before it; no JSON text holds one (strings escape it), so it is an error.
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        return fail("syntax error at byte " + std::to_string(nul + 1) +
                    ": a NUL byte, which JSON text cannot hold");
    Builder b(limits.maxDepth);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &b);
    } catch (const std::exception& ex) {
        return fail(std::string("JSON error: ") + ex.what());
    }
    // Syntax errors and too deep nesting both leave their text in error_ and make the parse return
    // false.
    if (!ok) return fail(b.error_.empty() ? "JSON syntax error" : b.error_);
    if (error) error->clear();
    return b.result;
}

std::string toJson(const Value& v, bool indent) {
    std::vector<const Table*> path;
    OJson j = toOJson(v, path);
    // -1 puts it all on one line. Bytes that are not valid UTF-8 are replaced, where the library's
    // default would throw.
    return j.dump(indent ? 2 : -1, ' ', false, OJson::error_handler_t::replace);
}

Value deepCopy(const Value& v) {
    std::unordered_map<const Table*, TableRef> seen;
    return copyValue(v, seen);
}

// The result ignores its arguments and returns nil. f must not be empty: the wrapper counts as a
// function either way and calls f unchecked.
Value callbackValue(std::function<void()> f) {
    return Value([f = std::move(f)](const Args&) -> Value {
        f();
        return Value();
    });
}

}  // namespace engine

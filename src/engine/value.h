// The app's one dynamic value type: loose records shared by reference, as the
// configuration, content entries, scene params and server replies are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

class Table;
class Value;
using TableRef = std::shared_ptr<Table>;
using Args = std::vector<Value>;
using Function = std::function<Value(const Args&)>;

class Value {
  public:
    enum class Type { Nil, Boolean, Number, String, Table, Function, Handle };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b);
    Value(int n);
    Value(long n);
    Value(long long n);
    Value(unsigned n);
    Value(unsigned long n);
    Value(unsigned long long n);
    Value(double n);
    Value(const char* s);
    Value(std::string s);
    Value(std::string_view s);
    Value(TableRef t);
    Value(Function f);
    // Any callable taking const Args& becomes a function value.
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<Value, F, const Args&> &&
                                                !std::is_same_v<std::decay_t<F>, Function> &&
                                                !std::is_same_v<std::decay_t<F>, Value>>>
    Value(F f) : Value(Function(std::move(f))) {}

    // Opaque handles (a base folder, a display object): the exact type is kept.
    template <class T>
    static Value handle(std::shared_ptr<T> p) {
        Value v;
        v.type_ = p ? Type::Handle : Type::Nil;
        v.handle_ = std::static_pointer_cast<void>(p);
        v.handleType_ = std::type_index(typeid(T));
        return v;
    }
    template <class T>
    std::shared_ptr<T> handleAs() const {
        if (type_ != Type::Handle || handleType_ != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<T>(handle_);
    }

    Type type() const { return type_; }
    const char* typeName() const;
    bool isNil() const { return type_ == Type::Nil; }
    bool isBool() const { return type_ == Type::Boolean; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isTable() const { return type_ == Type::Table; }
    bool isFunction() const { return type_ == Type::Function; }
    bool isHandle() const { return type_ == Type::Handle; }

    // nil and false are absent; everything else (0 and "" too) is present.
    bool truthy() const { return !(type_ == Type::Nil || (type_ == Type::Boolean && !bool_)); }
    explicit operator bool() const { return truthy(); }

    // Reads with a default for other types. Numbers are not parsed from strings here.
    bool asBool(bool def = false) const;
    double asNumber(double def = 0) const;
    long long asInt(long long def = 0) const;                 // truncates towards zero
    std::string asString(const std::string& def = "") const;  // numbers print as JSON does
    const std::string& strRef() const;                        // empty when not a string
    TableRef asTable() const;                                 // null when not a table
    const Function* asFunction() const;                       // null when not a function

    // Table access; reading through a non-table yields nil, writing throws.
    Value get(std::string_view key) const;
    Value at(size_t index) const;  // 1-based
    Value operator[](std::string_view key) const { return get(key); }
    Value operator[](const char* key) const { return get(key); }
    Value path(std::string_view dotted) const;  // get("a").get("b") for "a.b"
    void set(std::string_view key, Value v) const;
    void push(Value v) const;
    size_t size() const;  // length of the array part; 0 for non-tables

    // Calls a function value; calling anything else throws std::runtime_error.
    Value call(const Args& args = {}) const;
    template <class... A>
    Value operator()(A&&... a) const {
        return call(Args{Value(std::forward<A>(a))...});
    }

    // Scalars compare by value, tables, functions and handles by identity.
    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

  private:
    Type type_ = Type::Nil;
    bool bool_ = false;
    double num_ = 0;
    std::shared_ptr<const std::string> str_;
    TableRef table_;
    std::shared_ptr<Function> fn_;
    std::shared_ptr<void> handle_;
    std::type_index handleType_ = std::type_index(typeid(void));
};

// An array part (positions from 1) and a keyed part kept in insertion order.
class Table {
  public:
    Table() = default;
    static TableRef make();
    static TableRef array(std::initializer_list<Value> items);
    static TableRef object(std::initializer_list<std::pair<std::string, Value>> items);

    // Keyed part. Setting nil removes the key.
    Value get(std::string_view key) const;
    bool has(std::string_view key) const;
    void set(std::string_view key, Value v);
    void remove(std::string_view key);
    const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }
    std::vector<std::string> keys() const;
    size_t keyCount() const { return entries_.size(); }

    // Array part, 1-based. setAt(size()+1) appends; further out pads with nil;
    // setting nil at the end shrinks the array.
    size_t size() const { return items_.size(); }
    Value at(size_t index) const;
    void setAt(size_t index, Value v);
    void push(Value v) { items_.push_back(std::move(v)); }
    void insert(size_t index, Value v);  // shifts up
    Value removeAt(size_t index);        // shifts down, returns the removed value
    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }

    bool empty() const { return items_.empty() && entries_.empty(); }
    void clear();

    // Set when parsed from "{}" so that an empty object is written back as one.
    bool preferObject = false;

  private:
    std::vector<Value> items_;
    std::vector<std::pair<std::string, Value>> entries_;
    mutable std::vector<std::pair<std::string, size_t>> index_;  // kept sorted, rebuilt lazily
    mutable bool indexDirty_ = false;
    size_t find(std::string_view key) const;  // npos when absent
};

inline TableRef newTable() { return Table::make(); }

// JSON. Outside data is parsed with limits; a failure gives nil and the error.
struct JsonLimits {
    size_t maxBytes = 64u << 20;
    size_t maxDepth = 200;
};
Value parseJson(std::string_view text, std::string* error = nullptr, JsonLimits limits = {});
// Functions and handles are skipped; a table with a keyed part is an object
// (its array part then under "1", "2", ...), an empty table is "[]" unless
// preferObject. Cycles throw std::runtime_error.
std::string toJson(const Value& v, bool indent = false);

// A function value that runs f and gives nil: a plain callback handed to data.
Value callbackValue(std::function<void()> f);

// Copies a record with everything it holds; a part reached twice is copied once,
// so shared parts and cycles survive.
Value deepCopy(const Value& v);

}  // namespace engine

/*
 * Pins down the dynamic Value type and its tables, then the JSON reader and writer and the deep
 * copy that work on them. Reads of the wrong type give nil or a default, while writes and calls on
 * the wrong type throw. A table joins an array part counted from 1 with a keyed part in insertion
 * order, and copies of a Value share it. JSON text becomes such tables and is written back from
 * them, so key order and the difference between an empty list and an empty object must survive in
 * the table.
 */
#include "engine/value.h"

#include <gtest/gtest.h>

#include <string>

using engine::Table;
using engine::TableRef;
using engine::Value;

TEST(Value, TruthinessAndReads) {
    // Nil and false are the falsy values; zero and the empty string count as true, unlike in C++.
    EXPECT_FALSE(Value().truthy());
    EXPECT_FALSE(Value(false).truthy());
    EXPECT_TRUE(Value(0).truthy());
    EXPECT_TRUE(Value("").truthy());
    EXPECT_TRUE(Value(Table::make()).truthy());
    EXPECT_TRUE(Value::handle(std::make_shared<int>(3)).truthy());
    EXPECT_TRUE(Value(TableRef()).isNil());
    EXPECT_TRUE(Value(static_cast<const char*>(nullptr)).isNil());

    EXPECT_EQ(Value(3.9).asInt(), 3);
    EXPECT_EQ(Value(-3.9).asInt(), -3);
    EXPECT_EQ(Value("12").asInt(7), 7);  // strings are not parsed as numbers
    // Numbers turn into text, but a boolean does not and gives the fallback.
    EXPECT_EQ(Value(12).asString(), "12");
    EXPECT_EQ(Value(1.5).asString(), "1.5");
    EXPECT_EQ(Value(true).asString("x"), "x");
    EXPECT_EQ(Value(5).strRef(), "");
    EXPECT_EQ(Value(true).asNumber(2), 2);
}

TEST(Value, ReferenceSemanticsAndIdentity) {
    Value a = Value(Table::make());
    Value b = a;
    b.set("x", 1);
    EXPECT_EQ(a["x"].asInt(), 1);
    // Tables compare by identity: a copied Value equals its source, another empty table does not.
    // Strings compare by content.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Value(Table::make()));
    EXPECT_EQ(Value("ab"), Value(std::string("ab")));
    EXPECT_NE(Value(1), Value("1"));

    int calls = 0;
    Value f = [&](const engine::Args& args) -> Value {
        ++calls;
        return Value(args.size());
    };
    EXPECT_TRUE(f.isFunction());
    // The trailing nil still counts as an argument, hence 3.
    EXPECT_EQ(f(1, "two", Value()).asInt(), 3);
    EXPECT_EQ(calls, 1);
    Value g = f;
    EXPECT_EQ(f, g);
    EXPECT_THROW(Value(3).call(), std::runtime_error);
    EXPECT_THROW(Value(3).set("k", 1), std::runtime_error);
    // Reading a key from something that is no table gives nil, where the write above throws.
    EXPECT_TRUE(Value(3).get("k").isNil());

    auto p = std::make_shared<std::string>("folder");
    Value h = Value::handle(p);
    EXPECT_EQ(h.handleAs<std::string>(), p);
    // Asking for a type other than the stored one gives null and does not reinterpret the pointer.
    EXPECT_EQ(h.handleAs<int>(), nullptr);
    EXPECT_EQ(h, Value::handle(p));
}

TEST(Value, PathReadsThroughNestedRecords) {
    Value v = engine::parseJson(R"({"a":{"b":{"c":4}},"n":1})");
    EXPECT_EQ(v.path("a.b.c").asInt(), 4);
    // A missing step and a step into a number both end in nil, without throwing.
    EXPECT_TRUE(v.path("a.x.c").isNil());
    EXPECT_TRUE(v.path("n.m").isNil());
}

TEST(Table, KeyedPartKeepsInsertionOrder) {
    Table t;
    // Enough keys to use the sorted index.
    for (int i = 20; i > 0; --i) t.set("k" + std::to_string(i), i);
    EXPECT_EQ(t.keys().front(), "k20");
    EXPECT_EQ(t.get("k7").asInt(), 7);
    t.set("k7", 70);  // replacing keeps the place
    // k20 went in first, at 0, so k7 is at 20 - 7 = 13 and stays there when replaced.
    EXPECT_EQ(t.entries()[13].first, "k7");
    t.set("k20", Value());  // nil removes
    t.remove("k19");
    EXPECT_FALSE(t.has("k20"));
    // Removing the first two moves the other 18 forward, so an index of positions must follow; the
    // lookups of k1 and k7 below check that.
    EXPECT_EQ(t.keyCount(), 18u);
    EXPECT_EQ(t.keys().front(), "k18");
    EXPECT_EQ(t.get("k1").asInt(), 1);
    EXPECT_EQ(t.get("k7").asInt(), 70);
    t.set("new", true);
    EXPECT_EQ(t.keys().back(), "new");
    EXPECT_TRUE(t.get("new").asBool());
}

TEST(Table, ArrayPartEdges) {
    Table t;
    t.setAt(1, "a");
    t.setAt(4, "d");  // pads with nil
    EXPECT_EQ(t.size(), 4u);
    EXPECT_TRUE(t.at(2).isNil());
    t.setAt(4, Value());  // nil at the end shrinks past trailing nils
    // Positions 2 and 3 were padding, so clearing 4 takes the size down to 1, not 3.
    EXPECT_EQ(t.size(), 1u);
    t.insert(1, "z");
    EXPECT_EQ(t.at(1).strRef(), "z");
    EXPECT_EQ(t.at(2).strRef(), "a");
    EXPECT_EQ(t.removeAt(1).strRef(), "z");
    // Reads and removals out of range give nil, while a write at 0 throws because positions start
    // at 1. The size stays as it was.
    EXPECT_TRUE(t.removeAt(9).isNil());
    EXPECT_TRUE(t.at(0).isNil());
    EXPECT_THROW(t.setAt(0, 1), std::out_of_range);
    EXPECT_EQ(t.size(), 1u);
}

TEST(Json, RoundTripKeepsOrderAndIntegers) {
    const std::string text =
        R"({"z":1,"a":[1,2.5,"x",true,null,{}],"m":{"q":-3,"b":1e20},"e":[],"s":"é\"\n"})";
    std::string err;
    Value v = engine::parseJson(text, &err);
    ASSERT_TRUE(v.isTable()) << err;
    // The null holds its place in the list: six elements, with nil at position 5.
    EXPECT_EQ(v["a"].size(), 6u);
    EXPECT_TRUE(v["a"].at(5).isNil());
    // Whole numbers come back without a decimal point, and {} and [] stay distinct although both
    // are empty.
    EXPECT_EQ(engine::toJson(v),
              R"({"z":1,"a":[1,2.5,"x",true,null,{}],"m":{"q":-3,"b":1e+20},"e":[],"s":"é\"\n"})");
    EXPECT_EQ(engine::toJson(engine::parseJson(engine::toJson(v, true))), engine::toJson(v));
    EXPECT_EQ(engine::toJson(engine::parseJson(R"({"a":[1,{"b":2}]})"), true),
              "{\n  \"a\": [\n    1,\n    {\n      \"b\": 2\n    }\n  ]\n}");
}

TEST(Json, WritesMixedTablesAndSkipsFunctions) {
    auto t = Table::make();
    t->push("first");
    t->push(Value([](const engine::Args&) { return Value(); }));
    t->set("key", 2);
    t->set("cb", Value([](const engine::Args&) { return Value(); }));
    // One keyed entry makes the whole table an object, with array positions as keys such as "1".
    // The functions at position 2 and under "cb" are left out.
    EXPECT_EQ(engine::toJson(Value(t)), R"({"1":"first","key":2})");

    auto list = Table::array({1, Value([](const engine::Args&) { return Value(); }), 3});
    // In a pure list a function becomes null, since dropping it would move the 3 from position 3
    // to 2.
    EXPECT_EQ(engine::toJson(Value(list)), "[1,null,3]");
    // An empty table has no contents to tell its kind by: a plain one is written as a list, one
    // made by Table::object as an object.
    EXPECT_EQ(engine::toJson(Value(Table::make())), "[]");
    EXPECT_EQ(engine::toJson(Value(Table::object({}))), "{}");
    EXPECT_EQ(engine::toJson(Value(0.1)), "0.1");
    EXPECT_EQ(engine::toJson(Value(-0.0)), "0");
    EXPECT_EQ(engine::toJson(Value()), "null");
}

TEST(Json, UnicodeEscapes) {
    // The raw string hands the escapes to the parser untouched. The surrogate pair joins into one
    // code point, four bytes in UTF-8.
    Value v = engine::parseJson(R"(["\u00e9", "\ud83d\ude00", "\u0000x"])");
    ASSERT_TRUE(v.isTable());
    EXPECT_EQ(v.at(1).strRef(), "é");
    EXPECT_EQ(v.at(2).strRef(), "\xF0\x9F\x98\x80");
    // The length is given because construction from the pointer alone would stop at the NUL and
    // give an empty string.
    EXPECT_EQ(v.at(3).strRef(), std::string("\0x", 2));
    EXPECT_EQ(engine::toJson(v), "[\"é\",\"\xF0\x9F\x98\x80\",\"\\u0000x\"]");
    std::string err;
    EXPECT_TRUE(engine::parseJson(R"(["\ud83d"])", &err).isNil());  // lone surrogate
    EXPECT_FALSE(err.empty());
    // Invalid UTF-8 held in a value is written replaced rather than throwing.
    EXPECT_NO_THROW(engine::toJson(Value(std::string("a\xff"))));
}

TEST(Json, MalformedInputGivesNilAndAClearError) {
    struct Case {
        // A std::string, because some texts contain NUL bytes. Their lengths are counted by hand:
        // {"a":1}, the NUL and {"b":2} make 7 + 1 + 7 = 15.
        std::string text;
        std::string errorPart;
    };
    const Case cases[] = {
        {R"({"a":[1,2)", "unexpected end of input"},
        {R"({"a":1,})", "syntax error"},
        {"", "empty JSON text"},
        {"   \n", "empty JSON text"},
        {"{'a':1}", "syntax error"},
        {"[1] [2]", "syntax error"},
        {std::string(5000, '['), "nested deeper than 200 levels"},
        {std::string(100, '[') + std::string(100, ']') + "x", "syntax error"},
        // A NUL byte ends nothing: what follows it is trailing text like any other,
        // and a lone NUL after a complete text is no JSON either.
        {std::string("{\"a\":1}\0{\"b\":2}", 15), "NUL byte"},
        {std::string("[1]\0", 4), "syntax error at byte 4"},
        {std::string("\0[1]", 4), "NUL byte"},
        {std::string("[\"a\0b\"]", 7), "NUL byte"},
    };
    for (const auto& c : cases) {
        std::string err;
        Value v = engine::parseJson(c.text, &err);
        EXPECT_TRUE(v.isNil()) << c.text.substr(0, 40);
        EXPECT_NE(err.find(c.errorPart), std::string::npos)
            << c.text.substr(0, 40) << " -> " << err;
        EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;
    }
    std::string err;
    // 200 levels is the deepest nesting accepted, so the limit itself still parses.
    EXPECT_TRUE(engine::parseJson(std::string(200, '[') + std::string(200, ']'), &err).isTable())
        << err;
    engine::JsonLimits small;
    small.maxBytes = 10;
    // The text is 15 bytes against a limit of 10; the two bytes of [] below pass.
    EXPECT_TRUE(engine::parseJson(R"({"abc":"defgh"})", &err, small).isNil());
    EXPECT_NE(err.find("too large"), std::string::npos);
    EXPECT_TRUE(engine::parseJson("[]", nullptr, small).isTable());  // null error pointer is fine
}

TEST(Json, CycleThrowsButSharedPartsWriteTwice) {
    auto shared = Table::object({{"v", 1}});
    auto t = Table::object({{"a", Value(shared)}, {"b", Value(shared)}});
    EXPECT_EQ(engine::toJson(Value(t)), R"({"a":{"v":1},"b":{"v":1}})");
    // Now t leads to shared and shared back to t. A table met twice side by side can be written
    // twice, but one met inside itself has no finite text.
    shared->set("back", Value(t));
    EXPECT_THROW(engine::toJson(Value(t)), std::runtime_error);
}

TEST(DeepCopy, KeepsSharingAndCycles) {
    auto shared = Table::array({1, 2});
    auto root = Table::object({{"a", Value(shared)}, {"b", Value(shared)}});
    root->set("self", Value(root));
    Value fn = [](const engine::Args&) { return Value(9); };
    root->set("fn", fn);
    // A third way to reach shared, through the array part, so the copy must recognise it there as
    // well as under keys.
    root->push(Value(shared));

    Value copy = engine::deepCopy(Value(root));
    TableRef c = copy.asTable();
    ASSERT_TRUE(c);
    EXPECT_NE(c, root);
    EXPECT_EQ(c->get("self").asTable(), c);  // the cycle points at the copy
    EXPECT_EQ(c->get("a"), c->get("b"));     // one part reached twice is copied once
    EXPECT_EQ(c->get("a"), c->at(1));
    EXPECT_NE(c->get("a").asTable(), shared);
    EXPECT_EQ(c->get("fn"), fn);  // functions are shared, not copied
    // Growing the copied list must leave the original at its two elements.
    c->get("a").asTable()->push(3);
    EXPECT_EQ(shared->size(), 2u);
    // The mark that makes an empty table print as {} is copied along with the contents.
    EXPECT_TRUE(c->preferObject);
    EXPECT_EQ(engine::deepCopy(Value(5)).asInt(), 5);
}

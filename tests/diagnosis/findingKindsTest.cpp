// The table of finding kinds and the published schema say the same: the same identifiers, and
// for each kind the same facts, of the same types, the same ones always there. A document with a
// finding or a fact the schema does not know fails a fleet's validation; a fact the schema asks
// for that a kind does not always carry fails a valid document.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "diagnosis/words/sentences.h"

namespace {

using nlohmann::json;

json schemaFile() {
    std::ifstream file(SCHEMA_FILE);
    EXPECT_TRUE(file) << SCHEMA_FILE;
    return file ? json::parse(file) : json::object();
}

// What a schema's property says a fact holds, through the definitions of `schema` it refers to;
// empty where it says nothing of it.
std::string schemaType(const json& schema, const json& property) {
    if (property.contains("type") && property["type"].is_string()) return property["type"];
    const std::string ref = property.value("$ref", "");
    const std::string defs = "#/$defs/";
    if (ref.rfind(defs, 0) == 0) {
        return schemaType(schema,
                          schema.at("$defs").value(ref.substr(defs.size()), json::object()));
    }
    if (property.contains("enum") && property["enum"].at(0).is_string()) return "string";
    return {};
}

std::string jsonType(FactType type) {
    switch (type) {
        case FactType::Text:
            return "string";
        case FactType::Whole:
            return "integer";
        case FactType::Number:
            return "number";
        case FactType::Flag:
            return "boolean";
        case FactType::Object:
            return "object";
        case FactType::List:
            return "array";
        case FactType::Any:
            break;
    }
    return {};
}

// The schema's facts of each kind, by its identifier.
std::map<std::string, json> schemaFacts(const json& schema) {
    std::map<std::string, json> facts;
    for (const json& entry : schema.at("$defs").at("finding").at("allOf")) {
        const std::string id = entry.at("if").at("properties").at("id").at("const");
        EXPECT_TRUE(facts.emplace(id, entry.at("then").at("properties").at("facts")).second)
            << id << " has two entries in the schema";
    }
    return facts;
}

// The schema's entry for `kind`, as it should stand: paste it where one is missing.
std::string entryFor(const FindingKind& kind) {
    json properties = json::object();
    json required = json::array();
    for (const FactKind& fact : kind.facts) {
        properties[fact.name] = json::object();
        if (!jsonType(fact.type).empty()) properties[fact.name]["type"] = jsonType(fact.type);
        if (fact.always) required.push_back(fact.name);
    }
    return json{
        {"if", {{"properties", {{"id", {{"const", kind.id}}}}}}},
        {"then",
         {{"properties", {{"facts", {{"required", required}, {"properties", properties}}}}}}}}
        .dump();
}

TEST(FindingKinds, TheSchemaNamesEveryKindOfFindingAndNoOther) {
    const json schema = schemaFile();
    std::set<std::string> inSchema;
    for (const auto& id : schema.at("$defs").at("finding").at("properties").at("id").at("enum")) {
        inSchema.insert(id.get<std::string>());
    }
    std::set<std::string> inTable;
    for (const FindingKind& kind : findingKinds()) {
        EXPECT_TRUE(inTable.insert(kind.id).second) << kind.id << " has two rows";
        EXPECT_NE(kind.sentence, nullptr) << kind.id << " has no sentence";
        EXPECT_TRUE(inSchema.count(kind.id)) << kind.id << " not in the schema";
    }
    for (const std::string& id : inSchema) EXPECT_TRUE(inTable.count(id)) << id << " has no row";
}

TEST(FindingKinds, EachKindsFactsAreTheSchemasFacts) {
    const json schema = schemaFile();
    const std::map<std::string, json> inSchema = schemaFacts(schema);
    for (const FindingKind& kind : findingKinds()) {
        const auto entry = inSchema.find(kind.id);
        if (entry == inSchema.end()) {
            ADD_FAILURE() << kind.id << " has no facts in the schema; add " << entryFor(kind);
            continue;
        }
        const json& facts = entry->second;
        const json properties = facts.value("properties", json::object());
        std::set<std::string> required;
        for (const json& name : facts.value("required", json::array())) required.insert(name);
        std::set<std::string> declared;
        for (const FactKind& fact : kind.facts) {
            declared.insert(fact.name);
            SCOPED_TRACE(std::string(kind.id) + "." + fact.name);
            EXPECT_EQ(required.count(fact.name) == 1, fact.always) << "always there in one only";
            if (!properties.contains(fact.name)) {
                ADD_FAILURE() << "not in the schema";
                continue;
            }
            const std::string said = schemaType(schema, properties[fact.name]);
            if (!said.empty() || fact.type != FactType::Any) {
                EXPECT_EQ(said, jsonType(fact.type));
            }
        }
        for (const auto& [name, property] : properties.items()) {
            EXPECT_TRUE(declared.count(name)) << kind.id << "." << name << " not in its row";
        }
        for (const std::string& name : required) {
            EXPECT_TRUE(declared.count(name)) << kind.id << "." << name << " required, no row";
        }
    }
}

TEST(FindingKinds, TheSentenceOfAnUnknownKindStillSaysWhatWasFound) {
    Finding odd{"no.such-kind"};
    odd.facts["figure"] = 3;
    EXPECT_EQ(findingKindOf(odd.id), nullptr);
    EXPECT_EQ(sentenceOf(odd), "no.such-kind: {\"figure\":3}");
    ASSERT_NE(findingKindOf("default.backend"), nullptr);
    EXPECT_EQ(sectionOf("default.backend"), Section::DefaultBackend);
    EXPECT_EQ(sectionOf("python.cv2"), Section::Python);
    EXPECT_EQ(sectionOf("waiting"), Section::Progress);
    EXPECT_EQ(sectionOf("timing.age"), Section::Found);
}

}  // namespace

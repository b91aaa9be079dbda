/*
 * Checks how host projects become native records: which properties are read, in what order, and
 * which missing objects are refused at once. Conversion reads the project's properties up front
 * but only wraps the stream reader, whose own properties wait for the first call. The logs of the
 * fakes show the order and, when a conversion throws, how far it came.
 */
#include "api/NetworkProjectsConverter.h"

#include "HostFakes.h"
#include <tandrelxml/api/Errors.h>

#include <gtest/gtest.h>

using namespace HostFakes;
namespace Converter = Tessaly::CorvaneUtils::NetworkProjectsConverter;

TEST(NetworkProjectsConverter, ReadsEachPropertyOnceInOrderAndLeavesTheReaderUncalled)
{
    auto project = MakeProject(TANDREL_TEXT("text"), TANDREL_TEXT("out.xml"));
    auto reader = std::static_pointer_cast<FakeStreamReader>(project->Reader);
    // The transient data writes into the project's own log, so one list shows the order of reads
    // across both objects.
    project->Transient = std::make_shared<FakeTransientData>(0.25, 10.0, &project->Log);

    const auto record = Converter::CreateNativeCorvaneProject(project);

    EXPECT_EQ(project->Log,
              (ReadLog{"XmlConfigPath", "NodeMap", "ProjectConfig", "OptionalTransientData", "TimeStep", "Duration"}));
    // This must stand before the calls below: they are the first to reach the reader's properties.
    EXPECT_EQ(reader->PropertyReads(), 0u);
    EXPECT_EQ(record->XmlConfigPath, TANDREL_TEXT("out.xml"));
    ASSERT_TRUE(record->OptionalTransientData);
    EXPECT_EQ(record->OptionalTransientData->TimeStep, 0.25);
    EXPECT_EQ(record->OptionalTransientData->Duration, 10.0);
    ASSERT_TRUE(record->ProjectConfig);
    EXPECT_FALSE(record->ProjectConfig->EndOfStream());
    // The first unit of "text" shows that nothing was taken from the reader during the conversion.
    EXPECT_EQ(record->ProjectConfig->ReadNext(), u't');
}

TEST(NetworkProjectsConverter, ProjectWithoutTransientDataIsSteady)
{
    const auto record = Converter::CreateNativeCorvaneProject(MakeProject(TANDREL_TEXT(""), TANDREL_TEXT("out.xml")));
    EXPECT_FALSE(record->OptionalTransientData);
}

TEST(NetworkProjectsConverter, NodeDictionaryKeepsItsEntriesAndAnEmptyOneGivesAnEmptyMap)
{
    // The entries include an empty key and the values 0 and 65535, so none of these may be dropped
    // or altered on the way.
    const NodeDictionary three{{TANDREL_TEXT("g1"), 1}, {TANDREL_TEXT("g2"), 65535}, {TANDREL_TEXT(""), 0}};
    const auto native = Converter::ToNativeProjectNodeMap(std::make_shared<NodeDictionary>(three));
    ASSERT_TRUE(native);
    EXPECT_EQ(*native, NativeTandrelXmlConfig::NativeNodeMap(three.begin(), three.end()));

    const auto empty = Converter::ToNativeProjectNodeMap(std::make_shared<NodeDictionary>());
    // An empty dictionary must give a map object without entries; a null pointer is not the same.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// A project that holds its node map in the library's form already.
class NativeMapProject final : public FakeProject, public INativeNodeMapProject {
public:
    std::shared_ptr<const NativeTandrelXmlConfig::NativeNodeMap> Native;
    // This read is not logged, so the log below shows only the properties of the base project.
    std::shared_ptr<const NativeTandrelXmlConfig::NativeNodeMap> NativeNodeMap() const override { return Native; }
};

TEST(NetworkProjectsConverter, ANativeNodeMapIsTakenAsItIsAndNodeMapIsNotCalled)
{
    auto project = std::make_shared<NativeMapProject>();
    project->Reader = std::make_shared<FakeStreamReader>(TANDREL_TEXT(""));
    project->Path = TANDREL_TEXT("out.xml");
    project->Native = std::make_shared<const NativeTandrelXmlConfig::NativeNodeMap>(
        NativeTandrelXmlConfig::NativeNodeMap{{TANDREL_TEXT("g1"), 1}});
    const auto record = Converter::CreateNativeCorvaneProject(project);
    // Pointers are compared, not contents: the record must share the project's map instead of
    // holding a copy.
    EXPECT_EQ(record->NodeMap.get(), project->Native.get());
    EXPECT_EQ(project->Log, (ReadLog{"XmlConfigPath", "ProjectConfig", "OptionalTransientData"}));

    // A null native map is refused with no way back to NodeMap, although the project's Nodes still
    // holds an empty dictionary.
    project->Native = nullptr;
    EXPECT_THROW(Converter::CreateNativeCorvaneProject(project), MissingObjectError);
}

TEST(NetworkProjectsConverter, PathHoldingNulReachesTheRecordWhole)
{
    // Seven units: "a", the NUL and the five of "b.xml". Without the length the path would end
    // after "a".
    const WideString path(TANDREL_TEXT("a\0b.xml"), 7);
    const auto record = Converter::CreateNativeCorvaneProject(MakeProject(TANDREL_TEXT(""), path));
    EXPECT_EQ(record->XmlConfigPath.size(), 7u);
    EXPECT_EQ(record->XmlConfigPath, path);
}

TEST(NetworkProjectsConverter, ConvertsEveryProjectInCollectionOrder)
{
    const ProjectCollection projects{MakeProject(TANDREL_TEXT(""), TANDREL_TEXT("1.xml")),
                                     MakeProject(TANDREL_TEXT(""), TANDREL_TEXT("2.xml"))};
    const auto list = Converter::ToNativeNetworkProjectMap(projects);
    // The checks by index below need two entries, so a wrong size ends the test here.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->XmlConfigPath, TANDREL_TEXT("1.xml"));
    EXPECT_EQ((*list)[1]->XmlConfigPath, TANDREL_TEXT("2.xml"));

    EXPECT_TRUE(Converter::ToNativeNetworkProjectMap({})->empty());
}

TEST(NetworkProjectsConverter, MissingObjectsThrowDuringConversion)
{
    auto noPath = MakeProject(TANDREL_TEXT(""), std::nullopt);
    auto noNodeMap = MakeProject(TANDREL_TEXT(""), TANDREL_TEXT("out.xml"));
    noNodeMap->Nodes = nullptr;

    // The first project is complete, so the null one behind it must make the whole conversion
    // throw rather than be skipped.
    EXPECT_THROW(Converter::ToNativeNetworkProjectMap({MakeProject(TANDREL_TEXT(""), TANDREL_TEXT("1.xml")), nullptr}),
                 MissingObjectError);
    EXPECT_THROW(Converter::CreateNativeCorvaneProject(noPath), MissingObjectError);
    // The path is checked as soon as it is read; a missing one stops the conversion before NodeMap
    // is asked.
    EXPECT_EQ(noPath->Log, ReadLog{"XmlConfigPath"});
    EXPECT_THROW(Converter::CreateNativeCorvaneProject(noNodeMap), MissingObjectError);
    EXPECT_EQ(noNodeMap->Log, (ReadLog{"XmlConfigPath", "NodeMap"}));
}

TEST(NetworkProjectsConverter, MissingStreamReaderIsNotRefusedUntilDrained)
{
    auto project = MakeProject(TANDREL_TEXT(""), TANDREL_TEXT("out.xml"));
    project->Reader = nullptr;
    const auto record = Converter::CreateNativeCorvaneProject(project);
    // A null reader still gives a wrapper in the record; the missing object is noticed only when
    // the wrapper is first called.
    ASSERT_TRUE(record->ProjectConfig);
    EXPECT_THROW(record->ProjectConfig->EndOfStream(), MissingObjectError);
}

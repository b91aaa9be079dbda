#include "ConfigTestSupport.h"
#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <cerrno>

using namespace ConfigTest;

// A record as a host makes it is refused until it is filled in: without a
// node map or reader before anything is read, without a path when its file
// is to be opened, after the document is read (nothing is written).
TEST(NativeCorvaneProject, ADefaultRecordIsRunOnlyAsFarAsItIsFilledIn)
{
    auto project = std::make_shared<NativeCorvaneProject>();
    EXPECT_THROW(WriteTandrelXmlConfigFilesWithResult({project}), InvalidProjectError);

    const auto reader = std::make_shared<CountingReader>(TestSupport::Document(
        TANDREL_TEXT("<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID value=\"g\"/>\n</BC>\n</Features_BC>\n")));
    project->ProjectConfig = reader;
    project->NodeMap = std::make_shared<NativeNodeMap>();
    const ConfigurationResult result = WriteTandrelXmlConfigFilesWithResult({project});
    EXPECT_EQ(result.ProjectsWritten, 0u);
    EXPECT_EQ(result.Status, ProjectStatus::CannotOpenOutput);
    EXPECT_EQ(result.SystemError, ENOENT);
    EXPECT_GT(reader->ReadNextCalls, 0u);
}

TEST(NativeCorvaneProject, ReadBlockMakesTheSameCallsAsSingleReads)
{
    CountingReader reader(TANDREL_TEXT("abcde"));
    WideChar block[3] = {};
    bool ended = false;
    // A full block asks for no further EndOfStream: the next block does.
    EXPECT_EQ(reader.ReadBlock(block, 3, ended), 3u);
    EXPECT_FALSE(ended);
    EXPECT_EQ(WideString(block, 3), TANDREL_TEXT("abc"));
    EXPECT_EQ(reader.EndOfStreamCalls, 3u);
    EXPECT_EQ(reader.ReadBlock(block, 3, ended), 2u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(WideString(block, 2), TANDREL_TEXT("de"));
    EXPECT_EQ(reader.EndOfStreamCalls, 6u);
    EXPECT_EQ(reader.ReadNextCalls, 5u);
    EXPECT_EQ(reader.OutOfOrderCalls, 0u);
}

/*
 * Gives the C and the C++ consumer one settings text and the GUID of the goal to expect from it.
 * Both constants are static, so each source that includes the header gets its own copy and nothing
 * has to be linked. The hosts widen the ASCII strings to 16-bit units before the library sees
 * them.
 */
#ifndef TANDREL_CONSUMER_DOCUMENT_H
#define TANDREL_CONSUMER_DOCUMENT_H

/* The settings document of both consumers, C and C++: one boundary condition
 * "inlet" to couple, one goal whose initial value (293.5) comes from the
 * ambient parameters. */
static const char* const GoalGuid = "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}";
/* The goal's GUID is spelled out again in this text and must stay equal to GoalGuid, which both
   hosts compare with what the library returns. The GUID "inlet" is the key under which they map
   node 7, so it must match their node maps too. */
static const char* const Document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<settings product=\"regression test\" version =\"1\">\n"
                                    "<AmbientParameter index=\"0\">\n"
                                    "<ExcelParameterCollection index=\"0\">\n"
                                    "<ExcelParameter index=\"0\">\n"
                                    "<ExcelParameterType value=\"1\"/>\n"
                                    "<ExcelParameterValue value=\"293.5\"/>\n"
                                    "</ExcelParameter>\n"
                                    "</ExcelParameterCollection>\n"
                                    "</AmbientParameter>\n"
                                    "<ConvergenceOptions index=\"0\">\n"
                                    "<GoalsInfo index=\"0\">\n"
                                    "<GoalInfo index=\"0\">\n"
                                    "<GUID value=\"{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}\"/>\n"
                                    "<Parameter value=\"1\"/>\n"
                                    "</GoalInfo>\n"
                                    "</GoalsInfo>\n"
                                    "</ConvergenceOptions>\n"
                                    "<Features_BC index=\"0\">\n"
                                    "<BC index=\"0\">\n"
                                    "<GUID value=\"inlet\"/>\n"
                                    "<Faces_Keys size=\"1\"> 4 </Faces_Keys>\n"
                                    "</BC>\n"
                                    "</Features_BC>\n"
                                    "</settings>\n";

#endif /* TANDREL_CONSUMER_DOCUMENT_H */

// One naming schema as stored in the profile and in the job file.
#pragma once

namespace vorta3 {

struct SchemaSetting {
  int Enable = 0;
  int dwFlag = 0;
  int Figure = 0;
  int Start = 0;
  int Step = 0;
  int Reset = 0;
  bool operator==(const SchemaSetting&) const = default;
};

// Component bits of `dwFlag`.
inline constexpr int kSchemaBarcode = 0x01;
inline constexpr int kSchemaOcr = 0x02;
inline constexpr int kSchemaImprint = 0x04;
inline constexpr int kSchemaSide = 0x08;
inline constexpr int kSchemaResolution = 0x10;
inline constexpr int kSchemaImageType = 0x20;
inline constexpr int kSchemaDropOut = 0x40;
inline constexpr int kSchemaDateTime = 0x80;
inline constexpr int kSchemaCounter = 0x100;
inline constexpr int kSchemaContinue = 0x200;

// Where per-job schemas are read and their next start values written (the
// job file). Every call addresses the job set with SetJobNo.
class INamingJobStore {
 public:
  virtual ~INamingJobStore() = default;
  virtual void SetJobNo(int job) = 0;
  virtual int ReadSchema(SchemaSetting& out) = 0;
  virtual int ReadStreamSchemas(SchemaSetting& stream1, SchemaSetting& stream2) = 0;
  virtual int WriteSchema(const SchemaSetting& schema) = 0;
  virtual int WriteSchema1Start(const SchemaSetting& schema) = 0;
  virtual int WriteSchema2Start(const SchemaSetting& schema) = 0;
};

}  // namespace vorta3

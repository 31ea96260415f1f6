// The --json document of a survey run.
#include "cli/cli_result.h"

#include "cli/cli_json.h"

namespace vela {

std::string CliResultJson(const CliSurveyResult& r, const std::string& version) {
  JsonWriter w;
  w.BeginObject();
  w.Key("program").String("vela-survey-cli");
  w.Key("version").String(version);
  w.Key("mode").Int(r.mode);
  w.Key("exit_code").Int(r.exitCode);
  w.Key("adapter").BeginObject();
  w.Key("name").String(r.adapter.connectionName);
  w.Key("ip").String(r.adapter.ipAddress);
  w.Key("mask").String(r.adapter.subnetMask);
  w.Key("gateway").String(r.adapter.defaultGateway);
  w.EndObject();

  w.Key("check");
  if (!r.checked) {
    w.Null();
  } else {
    w.BeginObject();
    w.Key("usable").Bool(r.usable);
    w.Key("verdict").String(r.verdict);
    w.Key("ports").BeginArray();
    for (const PortCheckEntry& p : r.ports) {
      w.BeginObject();
      w.Key("protocol").String(p.protocol);
      w.Key("host").String(p.host);
      w.Key("port").Int(p.port);
      w.Key("reachable").Bool(p.reachable == 1);
      w.Key("service").String(p.serviceName);
      w.EndObject();
    }
    w.EndArray();
    w.Key("route").String(r.routeOutput);
    w.EndObject();
  }

  w.Key("detection");
  if (!r.detectionRan) {
    w.Null();
  } else {
    w.BeginObject();
    w.Key("started").Bool(r.detectionStarted);
    w.Key("classified").Bool(r.classified);
    if (!r.classified) w.Key("classify_error").Int(r.classifyError);
    w.Key("devices").BeginArray();
    for (const DeviceRecord& d : r.devices) WriteDeviceJson(w, d);
    w.EndArray();
    w.EndObject();
  }

  w.Key("delivery").BeginObject();
  w.Key("mail_requested").Bool(r.send);
  w.Key("mail_delivered").Bool(r.delivered);
  if (r.send && r.delivered) {
    w.Key("sent_to").BeginArray();
    for (const std::string& to : r.sentTo) w.String(to);
    w.EndArray();
    w.Key("sent_at").String(r.sentAt);
  }
  if (r.send && !r.delivered) {
    w.Key("mail_failure").String(r.mailFailure);
    auto path_or_null = [&w](const char* key, const std::string& path) {
      w.Key(key);
      if (path.empty()) {
        w.Null();
      } else {
        w.String(path);
      }
    };
    path_or_null("kept_report", r.keptReport);
    path_or_null("kept_archive", r.keptArchive);
  }
  w.Key("saved_to");
  if (r.savedPath.empty()) {
    w.Null();
  } else {
    w.String(r.savedPath);
  }
  w.EndObject();
  w.EndObject();
  return w.Text();
}

}  // namespace vela

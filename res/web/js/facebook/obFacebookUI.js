// The Facebook upload page of the program: it reads gvoProdPath,
// gvoExtJSPath, gvoAccessToken and gBrowserEngine, tells the program it is
// ready ("onInitWeb"), and lets the user post a message ("userPostMessage").
// Commands go to the program as "cmd:" + name + ":" + a JSON object.
(function () {
  'use strict';

  function sendCommand(name, arg) {
    var text = 'cmd:' + name + ':' + JSON.stringify(arg || {});
    var form = document.getElementById('appCmdForm');
    var data = document.getElementById('appData');
    if (gBrowserEngine === 'IE' && form && data) {
      data.textContent = text;
    }
    window.location.href = text;
  }

  var progress = null;

  window.showContextMenu = function () {
    return false;  // the page has no context menu of its own
  };

  window.appShowProgressMsg = function (text1, text2) {
    if (!progress) {
      progress = document.createElement('div');
      progress.className = 'obfb-progress';
      document.body.appendChild(progress);
    }
    progress.textContent = text1 + (text2 ? ' ' + text2 : '');
    progress.style.display = 'block';
  };

  window.appUpdateProgressMsg = function (value, text) {
    if (progress) {
      progress.textContent = value + ' ' + text;
    }
  };

  window.appHideProgressMsg = function () {
    if (progress) {
      progress.style.display = 'none';
    }
  };

  function field(label, multiLine) {
    var row = document.createElement('label');
    row.className = 'obfb-row';
    row.appendChild(document.createTextNode(label));
    var input = document.createElement(multiLine ? 'textarea' : 'input');
    row.appendChild(input);
    return { row: row, input: input };
  }

  window.addEventListener('load', function () {
    var host = document.getElementById('fi-form');
    if (host) {
      var message = field('Message:', true);
      var name = field('Name:', false);
      var description = field('Description:', true);
      var link = field('Link:', false);
      var post = document.createElement('button');
      post.textContent = 'Post';
      post.addEventListener('click', function () {
        sendCommand('userPostMessage', {
          Message: message.input.value,
          Name: name.input.value,
          Description: description.input.value,
          HtmlLink: link.input.value,
          PictureLink: ''
        });
      });
      [message, name, description, link].forEach(function (f) { host.appendChild(f.row); });
      host.appendChild(post);
    }
    sendCommand('onInitWeb', {});
  });
}());
